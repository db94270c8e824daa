-- What the list of documents without voucher reads beyond the other modules' tables: the
-- goods-shipped ledger with its standard-cost split, the write-down provision documents, the
-- purchase-settlement line of a ledger row, and the indexes its probes go through.

CREATE TABLE IF NOT EXISTS Qv_EnSubsidiary (
    AutoID          {{IDENTITY}},
    bRdFlag         SMALLINT,
    cBusType        VARCHAR(60),
    cBusCode        VARCHAR(30),
    cVouCode        VARCHAR(30),
    iEnID           INTEGER,
    InID            INTEGER,
    OutID           INTEGER,
    dVouDate        DATE,
    dKeepDate       DATE,
    iYear           INTEGER NOT NULL,
    iMonth          INTEGER NOT NULL DEFAULT 0,
    iPZID           INTEGER,
    cPZID           VARCHAR(40),
    bPZ             SMALLINT NOT NULL DEFAULT 1,
    cVouType        VARCHAR(10),
    cWhCode         VARCHAR(20),
    cAccDep         VARCHAR(30),
    cDepCode        VARCHAR(30),
    cRdCode         VARCHAR(20),
    cInvCode        VARCHAR(60),
    cCusCode        VARCHAR(30),
    cPersonCode     VARCHAR(30),
    iAInQuantity    NUMERIC(28,6),
    iAOutQuantity   NUMERIC(28,6),
    iAInPrice       NUMERIC(28,2),
    iAOutPrice      NUMERIC(28,2),
    cAccounter      VARCHAR(60),
    cMemo           VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS ix_qvensub_year ON Qv_EnSubsidiary (iYear, cVouType);

CREATE TABLE IF NOT EXISTS Qv_EnSubsidiary_STSub (
    AutoID          {{IDENTITY}},
    iQvEnSubID      INTEGER NOT NULL,
    fInvStdPrice    NUMERIC(28,2),
    fLaborStdPrice  NUMERIC(28,2),
    fManuFixPrice   NUMERIC(28,2),
    fManuVarPrice   NUMERIC(28,2),
    fOmPrice        NUMERIC(28,2)
);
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
