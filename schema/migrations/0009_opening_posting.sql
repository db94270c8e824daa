-- The opening posting's own tables: the goods-shipped ledger and its standard-cost split, the
-- summary, the valuation layers with their source layers and posting work rows, the lists of
-- documents not yet taken into costing, and the valuation-settings history the undo keeps.
-- Amounts carry two decimals, quantities and unit costs six, as the cost ledger does.

-- Goods shipped on instalment or consignment and not yet invoiced; opening rows have month 0.
CREATE TABLE IF NOT EXISTS Qv_EnSubsidiary (
    AutoID          {{IDENTITY}},
    InID            INTEGER,
    bRdFlag         SMALLINT,
    cBusType        VARCHAR(60),
    cBusCode        VARCHAR(30),
    cVouCode        VARCHAR(30),
    ID              INTEGER,
    dVouDate        DATE,
    dKeepDate       DATE,
    iYear           INTEGER      NOT NULL,
    iMonth          INTEGER      NOT NULL DEFAULT 0,
    cVouType        VARCHAR(10),
    cSTCode         VARCHAR(20),
    cWhCode         VARCHAR(20),
    cDepCode        VARCHAR(30),
    cPersonCode     VARCHAR(30),
    cCusCode        VARCHAR(30),
    cInvCode        VARCHAR(60),
    cBatchCode      VARCHAR(60),
    iAInQuantity    NUMERIC(28,6),
    iAOutQuantity   NUMERIC(28,6),
    iInCost         NUMERIC(28,6),
    iOutCost        NUMERIC(28,6),
    iAInPrice       NUMERIC(28,2),
    iAOutPrice      NUMERIC(28,2),
    iCalPrice       NUMERIC(28,2),
    iCalUnitCost    NUMERIC(28,6),
    cAccounter      VARCHAR(60),
    cHandler        VARCHAR(60),
    cMaker          VARCHAR(60),
    bFlag           SMALLINT     NOT NULL DEFAULT 0,
    cMemo           VARCHAR(255),
    cFree1 VARCHAR(120),
    cFree2 VARCHAR(120),
    cFree3 VARCHAR(120),
    cFree4 VARCHAR(120),
    cFree5 VARCHAR(120),
    cFree6 VARCHAR(120),
    cFree7 VARCHAR(120),
    cFree8 VARCHAR(120),
    cFree9 VARCHAR(120),
    cFree10 VARCHAR(120)
);

CREATE INDEX IF NOT EXISTS ix_qvensub_year_month ON Qv_EnSubsidiary (iYear, iMonth);

-- Standard-cost split of a goods-shipped row.
CREATE TABLE IF NOT EXISTS Qv_EnSubsidiary_STSub (
    AutoID          {{IDENTITY}},
    iQvEnSubID      INTEGER      NOT NULL,
    dcreatedate     TIMESTAMP,
    fInvStdCost     NUMERIC(28,6),
    fLaborStdCost   NUMERIC(28,6),
    fManuFixCost    NUMERIC(28,6),
    fManuVarCost    NUMERIC(28,6),
    fOmCost         NUMERIC(28,6),
    fInvStdPrice    NUMERIC(28,2),
    fLaborStdPrice  NUMERIC(28,2),
    fManuFixPrice   NUMERIC(28,2),
    fManuVarPrice   NUMERIC(28,2),
    fOmPrice        NUMERIC(28,2)
);

CREATE INDEX IF NOT EXISTS ix_qvensubst_sub ON Qv_EnSubsidiary_STSub (iQvEnSubID);

-- Quantities and money per inventory, free items and month (0 the opening); iperiod 1 marks
-- the opening row, 0 a month row.
CREATE TABLE IF NOT EXISTS Qv_Summary (
    AutoID          {{IDENTITY}},
    cWhCode         VARCHAR(20),
    cDepCode        VARCHAR(30),
    cInvCode        VARCHAR(60)  NOT NULL,
    cBatch          VARCHAR(60),
    iYear           INTEGER      NOT NULL,
    iMonth          INTEGER      NOT NULL,
    iINum           NUMERIC(28,6),
    iONum           NUMERIC(28,6),
    iNum            NUMERIC(28,6),
    iIMoney         NUMERIC(28,2),
    iOMoney         NUMERIC(28,2),
    iMoney          NUMERIC(28,2),
    iUnitPrice      NUMERIC(28,6),
    iDifRate        NUMERIC(28,10),
    iIDif           NUMERIC(28,2),
    iODif           NUMERIC(28,2),
    iDif            NUMERIC(28,2),
    fMinInCost      NUMERIC(28,6),
    fMaxInCost      NUMERIC(28,6),
    iDirect         SMALLINT     NOT NULL DEFAULT 0,
    cfree1 VARCHAR(120),
    cfree2 VARCHAR(120),
    cfree3 VARCHAR(120),
    cfree4 VARCHAR(120),
    cfree5 VARCHAR(120),
    cfree6 VARCHAR(120),
    cfree7 VARCHAR(120),
    cfree8 VARCHAR(120),
    cfree9 VARCHAR(120),
    cfree10 VARCHAR(120),
    iperiod         SMALLINT,
    bClose          SMALLINT     NOT NULL DEFAULT 0,
    fLaborStdCostE  NUMERIC(28,2),
    fManuFixStdCostE NUMERIC(28,2),
    fManuVarStdCostE NUMERIC(28,2),
    fOmCostE        NUMERIC(28,2)
);

CREATE INDEX IF NOT EXISTS ix_qvsummary_year_inv ON Qv_Summary (iYear, cInvCode);

-- Receipt layers of first-in-first-out and last-in-first-out stock with what each issue took.
CREATE TABLE IF NOT EXISTS Qv_Valuationass (
    AutoID          {{IDENTITY}},
    bakid           INTEGER,
    cIVouCode       VARCHAR(30),
    cWhCode         VARCHAR(20),
    cDepCode        VARCHAR(30),
    cInvCode        VARCHAR(60),
    dIDate          DATE,
    InID            INTEGER,
    bJustInFlag     SMALLINT,
    dIKeepDate      DATE,
    iIQuantity      NUMERIC(28,6),
    iICost          NUMERIC(28,6),
    iIPrice         NUMERIC(28,2),
    cOVouCode       VARCHAR(30),
    dODate          DATE,
    OutID           INTEGER,
    bJustOutFlag    SMALLINT,
    dOKeepDate      DATE,
    iOQuantity      NUMERIC(28,6),
    iOCost          NUMERIC(28,6),
    iOPrice         NUMERIC(28,2),
    SubID           INTEGER,
    cflag           VARCHAR(10),
    iJSDID          INTEGER,
    bFlag           SMALLINT,
    bMoneyFlag      SMALLINT,
    cFree1 VARCHAR(120),
    cFree2 VARCHAR(120),
    cFree3 VARCHAR(120),
    cFree4 VARCHAR(120),
    cFree5 VARCHAR(120),
    cFree6 VARCHAR(120),
    cFree7 VARCHAR(120),
    cFree8 VARCHAR(120),
    cFree9 VARCHAR(120),
    cFree10 VARCHAR(120),
    cInVouType      VARCHAR(10),
    cOutVouType     VARCHAR(10),
    iPreYear        SMALLINT
);

CREATE INDEX IF NOT EXISTS ix_qvvaluationass_bakid ON Qv_Valuationass (bakid);
CREATE INDEX IF NOT EXISTS ix_qvvaluationass_inv ON Qv_Valuationass (cInvCode);

-- Layers of the layer-method opening rows, as the opening bookkeeping hands them on.
CREATE TABLE IF NOT EXISTS Qv_SubsidiaryPreAss (
    AutoID          {{IDENTITY}},
    cInVouCode      VARCHAR(30),
    cInvCode        VARCHAR(60),
    dInVouDate      DATE,
    InID            INTEGER,
    dInKeepDate     DATE,
    inQuantity      NUMERIC(28,6),
    incost          NUMERIC(28,6),
    inPrice         NUMERIC(28,2),
    cVouCode        VARCHAR(30),
    dVouDate        DATE,
    ID              INTEGER,
    dKeepDate       DATE,
    iAOutQuantity   NUMERIC(28,6),
    iOutCost        NUMERIC(28,6),
    iAOutPrice      NUMERIC(28,2),
    bFlag           SMALLINT,
    bMoneyFlag      SMALLINT,
    cFree1 VARCHAR(120),
    cFree2 VARCHAR(120),
    cFree3 VARCHAR(120),
    cFree4 VARCHAR(120),
    cFree5 VARCHAR(120),
    cFree6 VARCHAR(120),
    cFree7 VARCHAR(120),
    cFree8 VARCHAR(120),
    cFree9 VARCHAR(120),
    cFree10 VARCHAR(120),
    cInVouType      VARCHAR(10),
    cVouType        VARCHAR(10),
    valueid         INTEGER
);

-- Posting work rows: one per ledger row handed to the opening bookkeeping, with the valuation
-- style that applies to it.
CREATE TABLE IF NOT EXISTS Qv_AccountArea (
    AutoID          {{IDENTITY}},
    SubID           INTEGER,
    iYear           INTEGER,
    iMonth          INTEGER,
    cVouType        VARCHAR(10),
    cBusType        VARCHAR(60),
    cWhCode         VARCHAR(20),
    cDepCode        VARCHAR(30),
    cInvCode        VARCHAR(60),
    cValueStyle     VARCHAR(20),
    iAInQuantity    NUMERIC(28,6),
    iAOutQuantity   NUMERIC(28,6),
    iAInPrice       NUMERIC(28,2),
    iAOutPrice      NUMERIC(28,2),
    cFree1 VARCHAR(120),
    cFree2 VARCHAR(120),
    cFree3 VARCHAR(120),
    cFree4 VARCHAR(120),
    cFree5 VARCHAR(120),
    cFree6 VARCHAR(120),
    cFree7 VARCHAR(120),
    cFree8 VARCHAR(120),
    cFree9 VARCHAR(120),
    cFree10 VARCHAR(120)
);

-- Documents not yet taken into costing, per kind, refilled after an opening posting.
CREATE TABLE IF NOT EXISTS Qv_Wj_UnAccountVouch01 (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_Wj_UnAccountVouch08 (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_Wj_UnAccountVouch09 (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_Wj_UnAccountVouch10 (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_Wj_UnAccountVouch11 (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_Wj_UnAccountVouch32 (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_Mz_UnAccountVouch (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_Kq_UnAccountVouch (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_Yk_UnAccountVouch (
    cVouchType      VARCHAR(10),
    ID              INTEGER,
    cCode           VARCHAR(30),
    dDate           DATE,
    cWhCode         VARCHAR(20),
    cBusType        VARCHAR(60)
);

-- Valuation settings as they stood in a year, kept by the undo of a later year's posting.
CREATE TABLE IF NOT EXISTS Qv_HisWarehouse (
    cWhCode         VARCHAR(20)  NOT NULL,
    cWhValueStyle   VARCHAR(20),
    cDepCode        VARCHAR(30),
    iYear           INTEGER      NOT NULL
);

CREATE TABLE IF NOT EXISTS Qv_HisInventory (
    cInvCode        VARCHAR(60)  NOT NULL,
    cValueType      VARCHAR(20),
    bFree1 SMALLINT,
    bFree2 SMALLINT,
    bFree3 SMALLINT,
    bFree4 SMALLINT,
    bFree5 SMALLINT,
    bFree6 SMALLINT,
    bFree7 SMALLINT,
    bFree8 SMALLINT,
    bFree9 SMALLINT,
    bFree10 SMALLINT,
    bCheckFree1 SMALLINT,
    bCheckFree2 SMALLINT,
    bCheckFree3 SMALLINT,
    bCheckFree4 SMALLINT,
    bCheckFree5 SMALLINT,
    bCheckFree6 SMALLINT,
    bCheckFree7 SMALLINT,
    bCheckFree8 SMALLINT,
    bCheckFree9 SMALLINT,
    bCheckFree10 SMALLINT,
    iInvRCost       NUMERIC(28,6),
    iYear           INTEGER      NOT NULL
);

CREATE TABLE IF NOT EXISTS Qv_HisInvCheckFree (
    InvChkFreeGuid  VARCHAR(36),
    cInvCode        VARCHAR(60)  NOT NULL,
    cFree1 VARCHAR(120),
    cFree2 VARCHAR(120),
    cFree3 VARCHAR(120),
    cFree4 VARCHAR(120),
    cFree5 VARCHAR(120),
    cFree6 VARCHAR(120),
    cFree7 VARCHAR(120),
    cFree8 VARCHAR(120),
    cFree9 VARCHAR(120),
    cFree10 VARCHAR(120),
    fInvRCost       NUMERIC(28,6),
    iYear           INTEGER      NOT NULL
);

CREATE INDEX IF NOT EXISTS ix_qvhiswarehouse_year ON Qv_HisWarehouse (iYear);
CREATE INDEX IF NOT EXISTS ix_qvhisinventory_year ON Qv_HisInventory (iYear);
CREATE INDEX IF NOT EXISTS ix_qvhisinvcheckfree_year ON Qv_HisInvCheckFree (iYear);

-- What the estimates of VMI usage carry from the usage documents.
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cPTCode VARCHAR(20);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDepCode VARCHAR(30);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cRdCode VARCHAR(20);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cPersonCode VARCHAR(30);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cMaker VARCHAR(60);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cVerify VARCHAR(60);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cMemo VARCHAR(255);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine1 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine2 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine3 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine4 DATE;
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine5 INTEGER;
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine6 DATE;
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine7 DOUBLE PRECISION;
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine8 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine9 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine10 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine11 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine12 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine13 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine14 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine15 INTEGER;
ALTER TABLE Mz_T_VMIUsedVouch ADD COLUMN cDefine16 DOUBLE PRECISION;
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine22 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine23 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine24 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine25 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine26 DOUBLE PRECISION;
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine27 DOUBLE PRECISION;
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine28 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine29 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine30 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine31 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine32 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine33 VARCHAR(120);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine34 INTEGER;
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine35 INTEGER;
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine36 DATE;
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cDefine37 DATE;
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cItem_class VARCHAR(20);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cItemCode VARCHAR(60);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cItemName VARCHAR(255);
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN cBatch VARCHAR(60);
