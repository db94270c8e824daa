-- Voucher generation and the ledger-voucher component: the lock row every voucher save writes
-- first, the columns of the general-ledger entries beyond the
-- other modules' table, and the marks and accounts the write-back of a saved voucher puts into
-- the costing ledgers. Columns that an earlier migration may already have are added only when
-- missing.

INSERT INTO app_locks (lock_name) VALUES ('ledger.voucher.save') ON CONFLICT (lock_name) DO NOTHING;

-- General-ledger entries: one voucher number per year, period and type sign; entries numbered inid.
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cBill VARCHAR(60);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS md_f NUMERIC(28,2);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS mc_f NUMERIC(28,2);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS nfrat NUMERIC(28,10);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cExch_Name VARCHAR(20);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cDept_ID VARCHAR(30);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cPerson_ID VARCHAR(30);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cCus_ID VARCHAR(30);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cSup_ID VARCHAR(30);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cItem_ID VARCHAR(60);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cItem_Class VARCHAR(20);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cOutAccSet VARCHAR(20);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cOutBillSign VARCHAR(10);
ALTER TABLE dz_AccVouch ADD COLUMN IF NOT EXISTS cOutId VARCHAR(60);
CREATE UNIQUE INDEX IF NOT EXISTS ux_dz_accvouch_entry ON dz_AccVouch (iYear, iPeriod, cSign, iNo_Id, inid);
CREATE INDEX IF NOT EXISTS ix_dz_accvouch_outno ON dz_AccVouch (cOutNo_Id);

-- The detail ledger: accounts of outsourced material and processing, the settlement line a
-- settlement-made row comes from; the write-back finds a voucher's rows by their mark.
ALTER TABLE Qv_Subsidiary ADD COLUMN IF NOT EXISTS cMaterialHead VARCHAR(40);
ALTER TABLE Qv_Subsidiary ADD COLUMN IF NOT EXISTS cProcessHead VARCHAR(40);
ALTER TABLE Qv_Subsidiary ADD COLUMN IF NOT EXISTS psvsid INTEGER;
CREATE INDEX IF NOT EXISTS ix_qvsub_pzid ON Qv_Subsidiary (cPZID);
CREATE INDEX IF NOT EXISTS ix_qvsub_psvsid ON Qv_Subsidiary (psvsid);

-- Accounts of the standard-cost split and its variances, with the voucher that carried them.
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cInvStdCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cInvStdOppCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cLaborStdCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cLaborStdOppCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cManuFixCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cManuFixOppCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cManuVarCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cManuVarOppCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cOmCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cOmOppCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fInvPriceDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fInvQuanDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fLbrPriceDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fLbrQuanDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fSemiLbrQuanDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fManuFixPriceDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fManuFixQuanDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fSemiManuFixQuanDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fManuVarPriceDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fManuVarQuanDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fSemiManuVarQuanDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fOmCostDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS fSemiOmQuanDifCode VARCHAR(40);
ALTER TABLE Qv_Subsidiary_STSub ADD COLUMN IF NOT EXISTS cDifPZid VARCHAR(40);

-- The goods-shipped ledger and its split, as far as the write-back reads and marks them.
CREATE TABLE IF NOT EXISTS Qv_EnSubsidiary (
    AutoID      {{IDENTITY}},
    iYear       INTEGER NOT NULL
);
ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS InID INTEGER;
ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS cVouType VARCHAR(10);
ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS cPZID VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS cOutHead VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS cOppHead VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS iPZDate DATE;
ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS cPZType VARCHAR(20);
ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS cPZDigest VARCHAR(255);
CREATE INDEX IF NOT EXISTS ix_qvensub_link ON Qv_EnSubsidiary (cVouType, InID);
CREATE TABLE IF NOT EXISTS Qv_EnSubsidiary_STSub (
    AutoID      {{IDENTITY}},
    iQvEnSubID  INTEGER NOT NULL
);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cInvStdCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cInvStdOppCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cLaborStdCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cLaborStdOppCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cManuFixCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cManuFixOppCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cManuVarCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cManuVarOppCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cOmCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cOmOppCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fInvPriceDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fInvQuanDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fLbrPriceDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fLbrQuanDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fSemiLbrQuanDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fManuFixPriceDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fManuFixQuanDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fSemiManuFixQuanDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fManuVarPriceDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fManuVarQuanDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fSemiManuVarQuanDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fOmCostDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS fSemiOmQuanDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cDifPZid VARCHAR(40);
CREATE INDEX IF NOT EXISTS ix_qvensubst_sub ON Qv_EnSubsidiary_STSub (iQvEnSubID);

-- A settlement head carries the group id of its voucher, not a flag (SQLite's column takes the text).
{{POSTGRESQL_ONLY}} ALTER TABLE PurSettleVouch ALTER COLUMN bMakePz TYPE VARCHAR(40) USING CAST(bMakePz AS VARCHAR(40));

