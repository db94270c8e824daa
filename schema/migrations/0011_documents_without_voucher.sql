-- What the list of documents without voucher reads beyond the other modules' tables: the
-- goods-shipped ledger with its standard-cost split, the write-down provision documents, the
-- purchase-settlement line of a ledger row, and the indexes its probes go through.

-- The goods-shipped ledger and its split come with the opening posting; the list also reads
-- the links, voucher marks and accounting department of its rows.
ALTER TABLE Qv_EnSubsidiary ADD COLUMN iEnID INTEGER;
ALTER TABLE Qv_EnSubsidiary ADD COLUMN OutID INTEGER;
ALTER TABLE Qv_EnSubsidiary ADD COLUMN iPZID INTEGER;
ALTER TABLE Qv_EnSubsidiary ADD COLUMN cPZID VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary ADD COLUMN bPZ SMALLINT NOT NULL DEFAULT 1;
ALTER TABLE Qv_EnSubsidiary ADD COLUMN cAccDep VARCHAR(30);
ALTER TABLE Qv_EnSubsidiary ADD COLUMN cRdCode VARCHAR(20);
CREATE INDEX IF NOT EXISTS ix_qvensub_year ON Qv_EnSubsidiary (iYear, cVouType);

CREATE INDEX IF NOT EXISTS ix_qvensubst_sub ON Qv_EnSubsidiary_STSub (iQvEnSubID);

-- Write-down provision documents: a verified document with lines per warehouse and inventory.
CREATE TABLE IF NOT EXISTS Qv_DecReady (
    ID              {{IDENTITY}},
    cDecCode        VARCHAR(30),
    cVouchType      VARCHAR(10),
    dDate           DATE,
    cDepCode        VARCHAR(30),
    cMaker          VARCHAR(60),
    cVeriPerson     VARCHAR(60),
    dVeriDate       DATE,
    cPZID           VARCHAR(40),
    cDefine1        VARCHAR(120),
    cDefine2        VARCHAR(120),
    cMemo           VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS Qv_DecReadys (
    AutoID          {{IDENTITY}},
    ID              INTEGER NOT NULL,
    cWhCode         VARCHAR(20),
    cInvCode        VARCHAR(60),
    iThisPrice      NUMERIC(28,2),
    iThisRePrice    NUMERIC(28,2),
    cDefine22       VARCHAR(120),
    cDefine23       VARCHAR(120)
);
CREATE INDEX IF NOT EXISTS ix_qvdecreadys_id ON Qv_DecReadys (ID);

ALTER TABLE Qv_Subsidiary ADD COLUMN psvsid INTEGER;
CREATE INDEX IF NOT EXISTS ix_qvsub_psvsid ON Qv_Subsidiary (psvsid);
CREATE INDEX IF NOT EXISTS ix_qvsub_id ON Qv_Subsidiary (ID);
CREATE INDEX IF NOT EXISTS ix_qvsub_bus ON Qv_Subsidiary (cBusCode);

-- Costing flags of the source lines the list checks for unposted lines.
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN bCosting SMALLINT NOT NULL DEFAULT 1;
ALTER TABLE SaleBillVouchs ADD COLUMN bCosting SMALLINT NOT NULL DEFAULT 1;
ALTER TABLE PurBillVouchs ADD COLUMN bCosting SMALLINT NOT NULL DEFAULT 1;
ALTER TABLE PurBillVouchs ADD COLUMN cbAccounter VARCHAR(60);
CREATE INDEX IF NOT EXISTS ix_justinvouch_code ON JustInVouch (cJVCode);
CREATE INDEX IF NOT EXISTS ix_vx_enum_code ON Vx_Enum (EnumType, LocaleId, EnumCode);
CREATE INDEX IF NOT EXISTS ix_qvsub_doc ON Qv_Subsidiary (cVouCode, cVouType);
