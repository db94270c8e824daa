-- Tables of the suite's other modules (stock, purchasing, VMI, sales, export, invoices,
-- payables, standard costing, ledger and platform tables) that costing reads and marks.
-- Only the columns costing touches are kept. Flags are SMALLINT 0/1; amounts carry two
-- decimals, quantities, unit costs and rates six. Define columns keep the suite's types:
-- head cDefine4/6 and line cDefine36/37 are dates, 5/15 and 34/35 whole numbers, 7/16 and
-- 26/27 floating numbers, the rest text.

-- ---------------------------------------------------------------------------
-- Stock: heads RdRecordNN and lines RdRecordsNN (01 purchase receipt, 08 other receipt,
-- 09 other issue, 10 finished goods, 11 material issue, 32 sales issue, 34 stock opening)
-- ---------------------------------------------------------------------------

-- Head and line share no column name but ID, so head.*, line.* selections stay unambiguous
-- apart from it. cbAccounter marks a line taken into costing; bCosting 0 keeps it out.
CREATE TABLE IF NOT EXISTS RdRecord01 (
    ID                {{IDENTITY}},
    bRdFlag           SMALLINT,
    cVouchType        VARCHAR(10),
    cBusType          VARCHAR(60),
    cSource           VARCHAR(60),
    cBusCode          VARCHAR(30),
    cWhCode           VARCHAR(20),
    dDate             DATE,
    cCode             VARCHAR(30),
    cRdCode           VARCHAR(20),
    cDepCode          VARCHAR(30),
    cPersonCode       VARCHAR(30),
    cPTCode           VARCHAR(20),
    cSTCode           VARCHAR(20),
    cCusCode          VARCHAR(30),
    cVenCode          VARCHAR(30),
    cOrderCode        VARCHAR(30),
    cARVCode          VARCHAR(30),
    cBillCode         VARCHAR(30),
    cDLCode           VARCHAR(30),
    cProBatch         VARCHAR(30),
    cHandler          VARCHAR(60),
    cMemo             VARCHAR(255),
    bTransFlag        SMALLINT NOT NULL DEFAULT 0,
    cAccounter        VARCHAR(60),
    cMaker            VARCHAR(60),
    cDefine1          VARCHAR(120),
    cDefine2          VARCHAR(120),
    cDefine3          VARCHAR(120),
    cDefine4          DATE,
    cDefine5          INTEGER,
    cDefine6          DATE,
    cDefine7          DOUBLE PRECISION,
    cDefine8          VARCHAR(120),
    cDefine9          VARCHAR(120),
    cDefine10         VARCHAR(120),
    cDefine11         VARCHAR(120),
    cDefine12         VARCHAR(120),
    cDefine13         VARCHAR(120),
    cDefine14         VARCHAR(120),
    cDefine15         INTEGER,
    cDefine16         DOUBLE PRECISION,
    dKeepDate         DATE,
    dVeriDate         DATE,
    bMzFirst          SMALLINT NOT NULL DEFAULT 0,
    bQvFirst          SMALLINT NOT NULL DEFAULT 0,
    bPnFirst          SMALLINT NOT NULL DEFAULT 0,
    bIsWjQc           SMALLINT NOT NULL DEFAULT 0,
    iMQuantity        NUMERIC(28,6),
    dARVDate          DATE,
    cChkCode          VARCHAR(30),
    dChkDate          DATE,
    cChkPerson        VARCHAR(60),
    VT_ID             INTEGER,
    gspcheck          VARCHAR(10),
    ipurorderid       INTEGER,
    ipurarriveid      INTEGER,
    iarriveid         INTEGER,
    isalebillid       INTEGER,
    cExch_Name        VARCHAR(60),
    iExchRate         NUMERIC(28,6),
    bFromPreYear      SMALLINT NOT NULL DEFAULT 0,
    bIsLsQuery        SMALLINT NOT NULL DEFAULT 0,
    bIsComplement     SMALLINT,
    iDiscountTaxType  SMALLINT,
    ireturncount      INTEGER,
    iverifystate      INTEGER,
    iswfcontrolled    INTEGER,
    cModifyPerson     VARCHAR(60),
    dModifyDate       DATE,
    dnmaketime        TIMESTAMP,
    dnmodifytime      TIMESTAMP,
    dnverifytime      TIMESTAMP,
    bredvouch         INTEGER,
    cVenMzPnProtocol  VARCHAR(30),
    dCreditStart      DATE,
    iCreditPeriod     INTEGER,
    dGatheringDate    DATE,
    bCredit           SMALLINT,
    iFlowId           INTEGER,
    cPzId             VARCHAR(40),
    cSourceLs         VARCHAR(60),
    cSourceCodeLs     VARCHAR(60),
    iPrintCount       INTEGER,
    csysbarcode       VARCHAR(80),
    cCurrentAuditor   VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS RdRecords01 (
    AutoID         {{IDENTITY}},
    ID             INTEGER NOT NULL,
    cInvCode       VARCHAR(60),
    iNum           NUMERIC(28,6),
    cAssUnit       VARCHAR(35),
    iInvExchRate   NUMERIC(28,6),
    iQuantity      NUMERIC(28,6),
    iUnitCost      NUMERIC(28,6),
    iPrice         NUMERIC(28,2),
    iAPrice        NUMERIC(28,2),
    iPUnitCost     NUMERIC(28,6),
    iPPrice        NUMERIC(28,2),
    fACost         NUMERIC(28,6),
    iSQuantity     NUMERIC(28,6),
    iSNum          NUMERIC(28,6),
    iMoney         NUMERIC(28,2),
    iPreUseQty     NUMERIC(28,6),
    iMaterialFee   NUMERIC(28,2),
    iProcessFee    NUMERIC(28,2),
    iProductType   INTEGER,
    iOriMoney      NUMERIC(28,2),
    iOriCost       NUMERIC(28,6),
    cBatch         VARCHAR(60),
    dMadeDate      DATE,
    iMassDate      INTEGER,
    cMassUnit      VARCHAR(10),
    dVDate         DATE,
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    cDefine22      VARCHAR(120),
    cDefine23      VARCHAR(120),
    cDefine24      VARCHAR(120),
    cDefine25      VARCHAR(120),
    cDefine26      DOUBLE PRECISION,
    cDefine27      DOUBLE PRECISION,
    cDefine28      VARCHAR(120),
    cDefine29      VARCHAR(120),
    cDefine30      VARCHAR(120),
    cDefine31      VARCHAR(120),
    cDefine32      VARCHAR(120),
    cDefine33      VARCHAR(120),
    cDefine34      INTEGER,
    cDefine35      INTEGER,
    cDefine36      DATE,
    cDefine37      DATE,
    cItem_class    VARCHAR(20),
    cItemCode      VARCHAR(60),
    cItemCName     VARCHAR(60),
    cName          VARCHAR(255),
    cbAccounter    VARCHAR(60),
    dbKeepDate     DATE,
    bCosting       SMALLINT NOT NULL DEFAULT 1,
    bQvCreateBill  SMALLINT NOT NULL DEFAULT 0,
    iFlag          INTEGER,
    cbVenCode      VARCHAR(30),
    cVMIVenCode    VARCHAR(30),
    iDLsID         INTEGER
);

CREATE INDEX IF NOT EXISTS ix_rdrecord01_wh_date ON RdRecord01 (cWhCode, dDate);
CREATE INDEX IF NOT EXISTS ix_rdrecords01_id ON RdRecords01 (ID);
CREATE INDEX IF NOT EXISTS ix_rdrecords01_inv ON RdRecords01 (cInvCode);
CREATE INDEX IF NOT EXISTS ix_rdrecords01_acc ON RdRecords01 (cbAccounter);

CREATE TABLE IF NOT EXISTS RdRecord08 (
    ID                {{IDENTITY}},
    bRdFlag           SMALLINT,
    cVouchType        VARCHAR(10),
    cBusType          VARCHAR(60),
    cSource           VARCHAR(60),
    cBusCode          VARCHAR(30),
    cWhCode           VARCHAR(20),
    dDate             DATE,
    cCode             VARCHAR(30),
    cRdCode           VARCHAR(20),
    cDepCode          VARCHAR(30),
    cPersonCode       VARCHAR(30),
    cPTCode           VARCHAR(20),
    cSTCode           VARCHAR(20),
    cCusCode          VARCHAR(30),
    cVenCode          VARCHAR(30),
    cOrderCode        VARCHAR(30),
    cARVCode          VARCHAR(30),
    cBillCode         VARCHAR(30),
    cDLCode           VARCHAR(30),
    cProBatch         VARCHAR(30),
    cHandler          VARCHAR(60),
    cMemo             VARCHAR(255),
    bTransFlag        SMALLINT NOT NULL DEFAULT 0,
    cAccounter        VARCHAR(60),
    cMaker            VARCHAR(60),
    cDefine1          VARCHAR(120),
    cDefine2          VARCHAR(120),
    cDefine3          VARCHAR(120),
    cDefine4          DATE,
    cDefine5          INTEGER,
    cDefine6          DATE,
    cDefine7          DOUBLE PRECISION,
    cDefine8          VARCHAR(120),
    cDefine9          VARCHAR(120),
    cDefine10         VARCHAR(120),
    cDefine11         VARCHAR(120),
    cDefine12         VARCHAR(120),
    cDefine13         VARCHAR(120),
    cDefine14         VARCHAR(120),
    cDefine15         INTEGER,
    cDefine16         DOUBLE PRECISION,
    dKeepDate         DATE,
    dVeriDate         DATE,
    bMzFirst          SMALLINT NOT NULL DEFAULT 0,
    bQvFirst          SMALLINT NOT NULL DEFAULT 0,
    bPnFirst          SMALLINT NOT NULL DEFAULT 0,
    bIsWjQc           SMALLINT NOT NULL DEFAULT 0,
    iMQuantity        NUMERIC(28,6),
    dARVDate          DATE,
    cChkCode          VARCHAR(30),
    dChkDate          DATE,
    cChkPerson        VARCHAR(60),
    VT_ID             INTEGER,
    gspcheck          VARCHAR(10),
    ipurorderid       INTEGER,
    ipurarriveid      INTEGER,
    iarriveid         INTEGER,
    isalebillid       INTEGER,
    cExch_Name        VARCHAR(60),
    iExchRate         NUMERIC(28,6),
    bFromPreYear      SMALLINT NOT NULL DEFAULT 0,
    bIsLsQuery        SMALLINT NOT NULL DEFAULT 0,
    bIsComplement     SMALLINT,
    iDiscountTaxType  SMALLINT,
    ireturncount      INTEGER,
    iverifystate      INTEGER,
    iswfcontrolled    INTEGER,
    cModifyPerson     VARCHAR(60),
    dModifyDate       DATE,
    dnmaketime        TIMESTAMP,
    dnmodifytime      TIMESTAMP,
    dnverifytime      TIMESTAMP,
    bredvouch         INTEGER,
    cVenMzPnProtocol  VARCHAR(30),
    dCreditStart      DATE,
    iCreditPeriod     INTEGER,
    dGatheringDate    DATE,
    bCredit           SMALLINT,
    iFlowId           INTEGER,
    cPzId             VARCHAR(40),
    cSourceLs         VARCHAR(60),
    cSourceCodeLs     VARCHAR(60),
    iPrintCount       INTEGER,
    csysbarcode       VARCHAR(80),
    cCurrentAuditor   VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS RdRecords08 (
    AutoID         {{IDENTITY}},
    ID             INTEGER NOT NULL,
    cInvCode       VARCHAR(60),
    iNum           NUMERIC(28,6),
    cAssUnit       VARCHAR(35),
    iInvExchRate   NUMERIC(28,6),
    iQuantity      NUMERIC(28,6),
    iUnitCost      NUMERIC(28,6),
    iPrice         NUMERIC(28,2),
    iAPrice        NUMERIC(28,2),
    iPUnitCost     NUMERIC(28,6),
    iPPrice        NUMERIC(28,2),
    fACost         NUMERIC(28,6),
    iSQuantity     NUMERIC(28,6),
    iSNum          NUMERIC(28,6),
    iMoney         NUMERIC(28,2),
    iPreUseQty     NUMERIC(28,6),
    iMaterialFee   NUMERIC(28,2),
    iProcessFee    NUMERIC(28,2),
    iProductType   INTEGER,
    iOriMoney      NUMERIC(28,2),
    iOriCost       NUMERIC(28,6),
    cBatch         VARCHAR(60),
    dMadeDate      DATE,
    iMassDate      INTEGER,
    cMassUnit      VARCHAR(10),
    dVDate         DATE,
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    cDefine22      VARCHAR(120),
    cDefine23      VARCHAR(120),
    cDefine24      VARCHAR(120),
    cDefine25      VARCHAR(120),
    cDefine26      DOUBLE PRECISION,
    cDefine27      DOUBLE PRECISION,
    cDefine28      VARCHAR(120),
    cDefine29      VARCHAR(120),
    cDefine30      VARCHAR(120),
    cDefine31      VARCHAR(120),
    cDefine32      VARCHAR(120),
    cDefine33      VARCHAR(120),
    cDefine34      INTEGER,
    cDefine35      INTEGER,
    cDefine36      DATE,
    cDefine37      DATE,
    cItem_class    VARCHAR(20),
    cItemCode      VARCHAR(60),
    cItemCName     VARCHAR(60),
    cName          VARCHAR(255),
    cbAccounter    VARCHAR(60),
    dbKeepDate     DATE,
    bCosting       SMALLINT NOT NULL DEFAULT 1,
    bQvCreateBill  SMALLINT NOT NULL DEFAULT 0,
    iFlag          INTEGER,
    cbVenCode      VARCHAR(30),
    cVMIVenCode    VARCHAR(30),
    iDLsID         INTEGER
);

CREATE INDEX IF NOT EXISTS ix_rdrecord08_wh_date ON RdRecord08 (cWhCode, dDate);
CREATE INDEX IF NOT EXISTS ix_rdrecords08_id ON RdRecords08 (ID);
CREATE INDEX IF NOT EXISTS ix_rdrecords08_inv ON RdRecords08 (cInvCode);
CREATE INDEX IF NOT EXISTS ix_rdrecords08_acc ON RdRecords08 (cbAccounter);

CREATE TABLE IF NOT EXISTS RdRecord09 (
    ID                {{IDENTITY}},
    bRdFlag           SMALLINT,
    cVouchType        VARCHAR(10),
    cBusType          VARCHAR(60),
    cSource           VARCHAR(60),
    cBusCode          VARCHAR(30),
    cWhCode           VARCHAR(20),
    dDate             DATE,
    cCode             VARCHAR(30),
    cRdCode           VARCHAR(20),
    cDepCode          VARCHAR(30),
    cPersonCode       VARCHAR(30),
    cPTCode           VARCHAR(20),
    cSTCode           VARCHAR(20),
    cCusCode          VARCHAR(30),
    cVenCode          VARCHAR(30),
    cOrderCode        VARCHAR(30),
    cARVCode          VARCHAR(30),
    cBillCode         VARCHAR(30),
    cDLCode           VARCHAR(30),
    cProBatch         VARCHAR(30),
    cHandler          VARCHAR(60),
    cMemo             VARCHAR(255),
    bTransFlag        SMALLINT NOT NULL DEFAULT 0,
    cAccounter        VARCHAR(60),
    cMaker            VARCHAR(60),
    cDefine1          VARCHAR(120),
    cDefine2          VARCHAR(120),
    cDefine3          VARCHAR(120),
    cDefine4          DATE,
    cDefine5          INTEGER,
    cDefine6          DATE,
    cDefine7          DOUBLE PRECISION,
    cDefine8          VARCHAR(120),
    cDefine9          VARCHAR(120),
    cDefine10         VARCHAR(120),
    cDefine11         VARCHAR(120),
    cDefine12         VARCHAR(120),
    cDefine13         VARCHAR(120),
    cDefine14         VARCHAR(120),
    cDefine15         INTEGER,
    cDefine16         DOUBLE PRECISION,
    dKeepDate         DATE,
    dVeriDate         DATE,
    bMzFirst          SMALLINT NOT NULL DEFAULT 0,
    bQvFirst          SMALLINT NOT NULL DEFAULT 0,
    bPnFirst          SMALLINT NOT NULL DEFAULT 0,
    bIsWjQc           SMALLINT NOT NULL DEFAULT 0,
    iMQuantity        NUMERIC(28,6),
    dARVDate          DATE,
    cChkCode          VARCHAR(30),
    dChkDate          DATE,
    cChkPerson        VARCHAR(60),
    VT_ID             INTEGER,
    gspcheck          VARCHAR(10),
    ipurorderid       INTEGER,
    ipurarriveid      INTEGER,
    iarriveid         INTEGER,
    isalebillid       INTEGER,
    cExch_Name        VARCHAR(60),
    iExchRate         NUMERIC(28,6),
    bFromPreYear      SMALLINT NOT NULL DEFAULT 0,
    bIsLsQuery        SMALLINT NOT NULL DEFAULT 0,
    bIsComplement     SMALLINT,
    iDiscountTaxType  SMALLINT,
    ireturncount      INTEGER,
    iverifystate      INTEGER,
    iswfcontrolled    INTEGER,
    cModifyPerson     VARCHAR(60),
    dModifyDate       DATE,
    dnmaketime        TIMESTAMP,
    dnmodifytime      TIMESTAMP,
    dnverifytime      TIMESTAMP,
    bredvouch         INTEGER,
    cVenMzPnProtocol  VARCHAR(30),
    dCreditStart      DATE,
    iCreditPeriod     INTEGER,
    dGatheringDate    DATE,
    bCredit           SMALLINT,
    iFlowId           INTEGER,
    cPzId             VARCHAR(40),
    cSourceLs         VARCHAR(60),
    cSourceCodeLs     VARCHAR(60),
    iPrintCount       INTEGER,
    csysbarcode       VARCHAR(80),
    cCurrentAuditor   VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS RdRecords09 (
    AutoID         {{IDENTITY}},
    ID             INTEGER NOT NULL,
    cInvCode       VARCHAR(60),
    iNum           NUMERIC(28,6),
    cAssUnit       VARCHAR(35),
    iInvExchRate   NUMERIC(28,6),
    iQuantity      NUMERIC(28,6),
    iUnitCost      NUMERIC(28,6),
    iPrice         NUMERIC(28,2),
    iAPrice        NUMERIC(28,2),
    iPUnitCost     NUMERIC(28,6),
    iPPrice        NUMERIC(28,2),
    fACost         NUMERIC(28,6),
    iSQuantity     NUMERIC(28,6),
    iSNum          NUMERIC(28,6),
    iMoney         NUMERIC(28,2),
    iPreUseQty     NUMERIC(28,6),
    iMaterialFee   NUMERIC(28,2),
    iProcessFee    NUMERIC(28,2),
    iProductType   INTEGER,
    iOriMoney      NUMERIC(28,2),
    iOriCost       NUMERIC(28,6),
    cBatch         VARCHAR(60),
    dMadeDate      DATE,
    iMassDate      INTEGER,
    cMassUnit      VARCHAR(10),
    dVDate         DATE,
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    cDefine22      VARCHAR(120),
    cDefine23      VARCHAR(120),
    cDefine24      VARCHAR(120),
    cDefine25      VARCHAR(120),
    cDefine26      DOUBLE PRECISION,
    cDefine27      DOUBLE PRECISION,
    cDefine28      VARCHAR(120),
    cDefine29      VARCHAR(120),
    cDefine30      VARCHAR(120),
    cDefine31      VARCHAR(120),
    cDefine32      VARCHAR(120),
    cDefine33      VARCHAR(120),
    cDefine34      INTEGER,
    cDefine35      INTEGER,
    cDefine36      DATE,
    cDefine37      DATE,
    cItem_class    VARCHAR(20),
    cItemCode      VARCHAR(60),
    cItemCName     VARCHAR(60),
    cName          VARCHAR(255),
    cbAccounter    VARCHAR(60),
    dbKeepDate     DATE,
    bCosting       SMALLINT NOT NULL DEFAULT 1,
    bQvCreateBill  SMALLINT NOT NULL DEFAULT 0,
    iFlag          INTEGER,
    cbVenCode      VARCHAR(30),
    cVMIVenCode    VARCHAR(30),
    iDLsID         INTEGER
);

CREATE INDEX IF NOT EXISTS ix_rdrecord09_wh_date ON RdRecord09 (cWhCode, dDate);
CREATE INDEX IF NOT EXISTS ix_rdrecords09_id ON RdRecords09 (ID);
CREATE INDEX IF NOT EXISTS ix_rdrecords09_inv ON RdRecords09 (cInvCode);
CREATE INDEX IF NOT EXISTS ix_rdrecords09_acc ON RdRecords09 (cbAccounter);

CREATE TABLE IF NOT EXISTS RdRecord10 (
    ID                {{IDENTITY}},
    bRdFlag           SMALLINT,
    cVouchType        VARCHAR(10),
    cBusType          VARCHAR(60),
    cSource           VARCHAR(60),
    cBusCode          VARCHAR(30),
    cWhCode           VARCHAR(20),
    dDate             DATE,
    cCode             VARCHAR(30),
    cRdCode           VARCHAR(20),
    cDepCode          VARCHAR(30),
    cPersonCode       VARCHAR(30),
    cPTCode           VARCHAR(20),
    cSTCode           VARCHAR(20),
    cCusCode          VARCHAR(30),
    cVenCode          VARCHAR(30),
    cOrderCode        VARCHAR(30),
    cARVCode          VARCHAR(30),
    cBillCode         VARCHAR(30),
    cDLCode           VARCHAR(30),
    cProBatch         VARCHAR(30),
    cHandler          VARCHAR(60),
    cMemo             VARCHAR(255),
    bTransFlag        SMALLINT NOT NULL DEFAULT 0,
    cAccounter        VARCHAR(60),
    cMaker            VARCHAR(60),
    cDefine1          VARCHAR(120),
    cDefine2          VARCHAR(120),
    cDefine3          VARCHAR(120),
    cDefine4          DATE,
    cDefine5          INTEGER,
    cDefine6          DATE,
    cDefine7          DOUBLE PRECISION,
    cDefine8          VARCHAR(120),
    cDefine9          VARCHAR(120),
    cDefine10         VARCHAR(120),
    cDefine11         VARCHAR(120),
    cDefine12         VARCHAR(120),
    cDefine13         VARCHAR(120),
    cDefine14         VARCHAR(120),
    cDefine15         INTEGER,
    cDefine16         DOUBLE PRECISION,
    dKeepDate         DATE,
    dVeriDate         DATE,
    bMzFirst          SMALLINT NOT NULL DEFAULT 0,
    bQvFirst          SMALLINT NOT NULL DEFAULT 0,
    bPnFirst          SMALLINT NOT NULL DEFAULT 0,
    bIsWjQc           SMALLINT NOT NULL DEFAULT 0,
    iMQuantity        NUMERIC(28,6),
    dARVDate          DATE,
    cChkCode          VARCHAR(30),
    dChkDate          DATE,
    cChkPerson        VARCHAR(60),
    VT_ID             INTEGER,
    gspcheck          VARCHAR(10),
    ipurorderid       INTEGER,
    ipurarriveid      INTEGER,
    iarriveid         INTEGER,
    isalebillid       INTEGER,
    cExch_Name        VARCHAR(60),
    iExchRate         NUMERIC(28,6),
    bFromPreYear      SMALLINT NOT NULL DEFAULT 0,
    bIsLsQuery        SMALLINT NOT NULL DEFAULT 0,
    bIsComplement     SMALLINT,
    iDiscountTaxType  SMALLINT,
    ireturncount      INTEGER,
    iverifystate      INTEGER,
    iswfcontrolled    INTEGER,
    cModifyPerson     VARCHAR(60),
    dModifyDate       DATE,
    dnmaketime        TIMESTAMP,
    dnmodifytime      TIMESTAMP,
    dnverifytime      TIMESTAMP,
    bredvouch         INTEGER,
    cVenMzPnProtocol  VARCHAR(30),
    dCreditStart      DATE,
    iCreditPeriod     INTEGER,
    dGatheringDate    DATE,
    bCredit           SMALLINT,
    iFlowId           INTEGER,
    cPzId             VARCHAR(40),
    cSourceLs         VARCHAR(60),
    cSourceCodeLs     VARCHAR(60),
    iPrintCount       INTEGER,
    csysbarcode       VARCHAR(80),
    cCurrentAuditor   VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS RdRecords10 (
    AutoID         {{IDENTITY}},
    ID             INTEGER NOT NULL,
    cInvCode       VARCHAR(60),
    iNum           NUMERIC(28,6),
    cAssUnit       VARCHAR(35),
    iInvExchRate   NUMERIC(28,6),
    iQuantity      NUMERIC(28,6),
    iUnitCost      NUMERIC(28,6),
    iPrice         NUMERIC(28,2),
    iAPrice        NUMERIC(28,2),
    iPUnitCost     NUMERIC(28,6),
    iPPrice        NUMERIC(28,2),
    fACost         NUMERIC(28,6),
    iSQuantity     NUMERIC(28,6),
    iSNum          NUMERIC(28,6),
    iMoney         NUMERIC(28,2),
    iPreUseQty     NUMERIC(28,6),
    iMaterialFee   NUMERIC(28,2),
    iProcessFee    NUMERIC(28,2),
    iProductType   INTEGER,
    iOriMoney      NUMERIC(28,2),
    iOriCost       NUMERIC(28,6),
    cBatch         VARCHAR(60),
    dMadeDate      DATE,
    iMassDate      INTEGER,
    cMassUnit      VARCHAR(10),
    dVDate         DATE,
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    cDefine22      VARCHAR(120),
    cDefine23      VARCHAR(120),
    cDefine24      VARCHAR(120),
    cDefine25      VARCHAR(120),
    cDefine26      DOUBLE PRECISION,
    cDefine27      DOUBLE PRECISION,
    cDefine28      VARCHAR(120),
    cDefine29      VARCHAR(120),
    cDefine30      VARCHAR(120),
    cDefine31      VARCHAR(120),
    cDefine32      VARCHAR(120),
    cDefine33      VARCHAR(120),
    cDefine34      INTEGER,
    cDefine35      INTEGER,
    cDefine36      DATE,
    cDefine37      DATE,
    cItem_class    VARCHAR(20),
    cItemCode      VARCHAR(60),
    cItemCName     VARCHAR(60),
    cName          VARCHAR(255),
    cbAccounter    VARCHAR(60),
    dbKeepDate     DATE,
    bCosting       SMALLINT NOT NULL DEFAULT 1,
    bQvCreateBill  SMALLINT NOT NULL DEFAULT 0,
    iFlag          INTEGER,
    cbVenCode      VARCHAR(30),
    cVMIVenCode    VARCHAR(30),
    iDLsID         INTEGER
);

CREATE INDEX IF NOT EXISTS ix_rdrecord10_wh_date ON RdRecord10 (cWhCode, dDate);
CREATE INDEX IF NOT EXISTS ix_rdrecords10_id ON RdRecords10 (ID);
CREATE INDEX IF NOT EXISTS ix_rdrecords10_inv ON RdRecords10 (cInvCode);
CREATE INDEX IF NOT EXISTS ix_rdrecords10_acc ON RdRecords10 (cbAccounter);

CREATE TABLE IF NOT EXISTS RdRecord11 (
    ID                {{IDENTITY}},
    bRdFlag           SMALLINT,
    cVouchType        VARCHAR(10),
    cBusType          VARCHAR(60),
    cSource           VARCHAR(60),
    cBusCode          VARCHAR(30),
    cWhCode           VARCHAR(20),
    dDate             DATE,
    cCode             VARCHAR(30),
    cRdCode           VARCHAR(20),
    cDepCode          VARCHAR(30),
    cPersonCode       VARCHAR(30),
    cPTCode           VARCHAR(20),
    cSTCode           VARCHAR(20),
    cCusCode          VARCHAR(30),
    cVenCode          VARCHAR(30),
    cOrderCode        VARCHAR(30),
    cARVCode          VARCHAR(30),
    cBillCode         VARCHAR(30),
    cDLCode           VARCHAR(30),
    cProBatch         VARCHAR(30),
    cHandler          VARCHAR(60),
    cMemo             VARCHAR(255),
    bTransFlag        SMALLINT NOT NULL DEFAULT 0,
    cAccounter        VARCHAR(60),
    cMaker            VARCHAR(60),
    cDefine1          VARCHAR(120),
    cDefine2          VARCHAR(120),
    cDefine3          VARCHAR(120),
    cDefine4          DATE,
    cDefine5          INTEGER,
    cDefine6          DATE,
    cDefine7          DOUBLE PRECISION,
    cDefine8          VARCHAR(120),
    cDefine9          VARCHAR(120),
    cDefine10         VARCHAR(120),
    cDefine11         VARCHAR(120),
    cDefine12         VARCHAR(120),
    cDefine13         VARCHAR(120),
    cDefine14         VARCHAR(120),
    cDefine15         INTEGER,
    cDefine16         DOUBLE PRECISION,
    dKeepDate         DATE,
    dVeriDate         DATE,
    bMzFirst          SMALLINT NOT NULL DEFAULT 0,
    bQvFirst          SMALLINT NOT NULL DEFAULT 0,
    bPnFirst          SMALLINT NOT NULL DEFAULT 0,
    bIsWjQc           SMALLINT NOT NULL DEFAULT 0,
    iMQuantity        NUMERIC(28,6),
    dARVDate          DATE,
    cChkCode          VARCHAR(30),
    dChkDate          DATE,
    cChkPerson        VARCHAR(60),
    VT_ID             INTEGER,
    gspcheck          VARCHAR(10),
    ipurorderid       INTEGER,
    ipurarriveid      INTEGER,
    iarriveid         INTEGER,
    isalebillid       INTEGER,
    cExch_Name        VARCHAR(60),
    iExchRate         NUMERIC(28,6),
    bFromPreYear      SMALLINT NOT NULL DEFAULT 0,
    bIsLsQuery        SMALLINT NOT NULL DEFAULT 0,
    bIsComplement     SMALLINT,
    iDiscountTaxType  SMALLINT,
    ireturncount      INTEGER,
    iverifystate      INTEGER,
    iswfcontrolled    INTEGER,
    cModifyPerson     VARCHAR(60),
    dModifyDate       DATE,
    dnmaketime        TIMESTAMP,
    dnmodifytime      TIMESTAMP,
    dnverifytime      TIMESTAMP,
    bredvouch         INTEGER,
    cVenMzPnProtocol  VARCHAR(30),
    dCreditStart      DATE,
    iCreditPeriod     INTEGER,
    dGatheringDate    DATE,
    bCredit           SMALLINT,
    iFlowId           INTEGER,
    cPzId             VARCHAR(40),
    cSourceLs         VARCHAR(60),
    cSourceCodeLs     VARCHAR(60),
    iPrintCount       INTEGER,
    csysbarcode       VARCHAR(80),
    cCurrentAuditor   VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS RdRecords11 (
    AutoID         {{IDENTITY}},
    ID             INTEGER NOT NULL,
    cInvCode       VARCHAR(60),
    iNum           NUMERIC(28,6),
    cAssUnit       VARCHAR(35),
    iInvExchRate   NUMERIC(28,6),
    iQuantity      NUMERIC(28,6),
    iUnitCost      NUMERIC(28,6),
    iPrice         NUMERIC(28,2),
    iAPrice        NUMERIC(28,2),
    iPUnitCost     NUMERIC(28,6),
    iPPrice        NUMERIC(28,2),
    fACost         NUMERIC(28,6),
    iSQuantity     NUMERIC(28,6),
    iSNum          NUMERIC(28,6),
    iMoney         NUMERIC(28,2),
    iPreUseQty     NUMERIC(28,6),
    iMaterialFee   NUMERIC(28,2),
    iProcessFee    NUMERIC(28,2),
    iProductType   INTEGER,
    iOriMoney      NUMERIC(28,2),
    iOriCost       NUMERIC(28,6),
    cBatch         VARCHAR(60),
    dMadeDate      DATE,
    iMassDate      INTEGER,
    cMassUnit      VARCHAR(10),
    dVDate         DATE,
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    cDefine22      VARCHAR(120),
    cDefine23      VARCHAR(120),
    cDefine24      VARCHAR(120),
    cDefine25      VARCHAR(120),
    cDefine26      DOUBLE PRECISION,
    cDefine27      DOUBLE PRECISION,
    cDefine28      VARCHAR(120),
    cDefine29      VARCHAR(120),
    cDefine30      VARCHAR(120),
    cDefine31      VARCHAR(120),
    cDefine32      VARCHAR(120),
    cDefine33      VARCHAR(120),
    cDefine34      INTEGER,
    cDefine35      INTEGER,
    cDefine36      DATE,
    cDefine37      DATE,
    cItem_class    VARCHAR(20),
    cItemCode      VARCHAR(60),
    cItemCName     VARCHAR(60),
    cName          VARCHAR(255),
    cbAccounter    VARCHAR(60),
    dbKeepDate     DATE,
    bCosting       SMALLINT NOT NULL DEFAULT 1,
    bQvCreateBill  SMALLINT NOT NULL DEFAULT 0,
    iFlag          INTEGER,
    cbVenCode      VARCHAR(30),
    cVMIVenCode    VARCHAR(30),
    iDLsID         INTEGER
);

CREATE INDEX IF NOT EXISTS ix_rdrecord11_wh_date ON RdRecord11 (cWhCode, dDate);
CREATE INDEX IF NOT EXISTS ix_rdrecords11_id ON RdRecords11 (ID);
CREATE INDEX IF NOT EXISTS ix_rdrecords11_inv ON RdRecords11 (cInvCode);
CREATE INDEX IF NOT EXISTS ix_rdrecords11_acc ON RdRecords11 (cbAccounter);

CREATE TABLE IF NOT EXISTS RdRecord32 (
    ID                {{IDENTITY}},
    bRdFlag           SMALLINT,
    cVouchType        VARCHAR(10),
    cBusType          VARCHAR(60),
    cSource           VARCHAR(60),
    cBusCode          VARCHAR(30),
    cWhCode           VARCHAR(20),
    dDate             DATE,
    cCode             VARCHAR(30),
    cRdCode           VARCHAR(20),
    cDepCode          VARCHAR(30),
    cPersonCode       VARCHAR(30),
    cPTCode           VARCHAR(20),
    cSTCode           VARCHAR(20),
    cCusCode          VARCHAR(30),
    cVenCode          VARCHAR(30),
    cOrderCode        VARCHAR(30),
    cARVCode          VARCHAR(30),
    cBillCode         VARCHAR(30),
    cDLCode           VARCHAR(30),
    cProBatch         VARCHAR(30),
    cHandler          VARCHAR(60),
    cMemo             VARCHAR(255),
    bTransFlag        SMALLINT NOT NULL DEFAULT 0,
    cAccounter        VARCHAR(60),
    cMaker            VARCHAR(60),
    cDefine1          VARCHAR(120),
    cDefine2          VARCHAR(120),
    cDefine3          VARCHAR(120),
    cDefine4          DATE,
    cDefine5          INTEGER,
    cDefine6          DATE,
    cDefine7          DOUBLE PRECISION,
    cDefine8          VARCHAR(120),
    cDefine9          VARCHAR(120),
    cDefine10         VARCHAR(120),
    cDefine11         VARCHAR(120),
    cDefine12         VARCHAR(120),
    cDefine13         VARCHAR(120),
    cDefine14         VARCHAR(120),
    cDefine15         INTEGER,
    cDefine16         DOUBLE PRECISION,
    dKeepDate         DATE,
    dVeriDate         DATE,
    bMzFirst          SMALLINT NOT NULL DEFAULT 0,
    bQvFirst          SMALLINT NOT NULL DEFAULT 0,
    bPnFirst          SMALLINT NOT NULL DEFAULT 0,
    bIsWjQc           SMALLINT NOT NULL DEFAULT 0,
    iMQuantity        NUMERIC(28,6),
    dARVDate          DATE,
    cChkCode          VARCHAR(30),
    dChkDate          DATE,
    cChkPerson        VARCHAR(60),
    VT_ID             INTEGER,
    gspcheck          VARCHAR(10),
    ipurorderid       INTEGER,
    ipurarriveid      INTEGER,
    iarriveid         INTEGER,
    isalebillid       INTEGER,
    cExch_Name        VARCHAR(60),
    iExchRate         NUMERIC(28,6),
    bFromPreYear      SMALLINT NOT NULL DEFAULT 0,
    bIsLsQuery        SMALLINT NOT NULL DEFAULT 0,
    bIsComplement     SMALLINT,
    iDiscountTaxType  SMALLINT,
    ireturncount      INTEGER,
    iverifystate      INTEGER,
    iswfcontrolled    INTEGER,
    cModifyPerson     VARCHAR(60),
    dModifyDate       DATE,
    dnmaketime        TIMESTAMP,
    dnmodifytime      TIMESTAMP,
    dnverifytime      TIMESTAMP,
    bredvouch         INTEGER,
    cVenMzPnProtocol  VARCHAR(30),
    dCreditStart      DATE,
    iCreditPeriod     INTEGER,
    dGatheringDate    DATE,
    bCredit           SMALLINT,
    iFlowId           INTEGER,
    cPzId             VARCHAR(40),
    cSourceLs         VARCHAR(60),
    cSourceCodeLs     VARCHAR(60),
    iPrintCount       INTEGER,
    csysbarcode       VARCHAR(80),
    cCurrentAuditor   VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS RdRecords32 (
    AutoID         {{IDENTITY}},
    ID             INTEGER NOT NULL,
    cInvCode       VARCHAR(60),
    iNum           NUMERIC(28,6),
    cAssUnit       VARCHAR(35),
    iInvExchRate   NUMERIC(28,6),
    iQuantity      NUMERIC(28,6),
    iUnitCost      NUMERIC(28,6),
    iPrice         NUMERIC(28,2),
    iAPrice        NUMERIC(28,2),
    iPUnitCost     NUMERIC(28,6),
    iPPrice        NUMERIC(28,2),
    fACost         NUMERIC(28,6),
    iSQuantity     NUMERIC(28,6),
    iSNum          NUMERIC(28,6),
    iMoney         NUMERIC(28,2),
    iPreUseQty     NUMERIC(28,6),
    iMaterialFee   NUMERIC(28,2),
    iProcessFee    NUMERIC(28,2),
    iProductType   INTEGER,
    iOriMoney      NUMERIC(28,2),
    iOriCost       NUMERIC(28,6),
    cBatch         VARCHAR(60),
    dMadeDate      DATE,
    iMassDate      INTEGER,
    cMassUnit      VARCHAR(10),
    dVDate         DATE,
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    cDefine22      VARCHAR(120),
    cDefine23      VARCHAR(120),
    cDefine24      VARCHAR(120),
    cDefine25      VARCHAR(120),
    cDefine26      DOUBLE PRECISION,
    cDefine27      DOUBLE PRECISION,
    cDefine28      VARCHAR(120),
    cDefine29      VARCHAR(120),
    cDefine30      VARCHAR(120),
    cDefine31      VARCHAR(120),
    cDefine32      VARCHAR(120),
    cDefine33      VARCHAR(120),
    cDefine34      INTEGER,
    cDefine35      INTEGER,
    cDefine36      DATE,
    cDefine37      DATE,
    cItem_class    VARCHAR(20),
    cItemCode      VARCHAR(60),
    cItemCName     VARCHAR(60),
    cName          VARCHAR(255),
    cbAccounter    VARCHAR(60),
    dbKeepDate     DATE,
    bCosting       SMALLINT NOT NULL DEFAULT 1,
    bQvCreateBill  SMALLINT NOT NULL DEFAULT 0,
    iFlag          INTEGER,
    cbVenCode      VARCHAR(30),
    cVMIVenCode    VARCHAR(30),
    iDLsID         INTEGER
);

CREATE INDEX IF NOT EXISTS ix_rdrecord32_wh_date ON RdRecord32 (cWhCode, dDate);
CREATE INDEX IF NOT EXISTS ix_rdrecords32_id ON RdRecords32 (ID);
CREATE INDEX IF NOT EXISTS ix_rdrecords32_inv ON RdRecords32 (cInvCode);
CREATE INDEX IF NOT EXISTS ix_rdrecords32_acc ON RdRecords32 (cbAccounter);

CREATE TABLE IF NOT EXISTS RdRecord34 (
    ID                {{IDENTITY}},
    bRdFlag           SMALLINT,
    cVouchType        VARCHAR(10),
    cBusType          VARCHAR(60),
    cSource           VARCHAR(60),
    cBusCode          VARCHAR(30),
    cWhCode           VARCHAR(20),
    dDate             DATE,
    cCode             VARCHAR(30),
    cRdCode           VARCHAR(20),
    cDepCode          VARCHAR(30),
    cPersonCode       VARCHAR(30),
    cPTCode           VARCHAR(20),
    cSTCode           VARCHAR(20),
    cCusCode          VARCHAR(30),
    cVenCode          VARCHAR(30),
    cOrderCode        VARCHAR(30),
    cARVCode          VARCHAR(30),
    cBillCode         VARCHAR(30),
    cDLCode           VARCHAR(30),
    cProBatch         VARCHAR(30),
    cHandler          VARCHAR(60),
    cMemo             VARCHAR(255),
    bTransFlag        SMALLINT NOT NULL DEFAULT 0,
    cAccounter        VARCHAR(60),
    cMaker            VARCHAR(60),
    cDefine1          VARCHAR(120),
    cDefine2          VARCHAR(120),
    cDefine3          VARCHAR(120),
    cDefine4          DATE,
    cDefine5          INTEGER,
    cDefine6          DATE,
    cDefine7          DOUBLE PRECISION,
    cDefine8          VARCHAR(120),
    cDefine9          VARCHAR(120),
    cDefine10         VARCHAR(120),
    cDefine11         VARCHAR(120),
    cDefine12         VARCHAR(120),
    cDefine13         VARCHAR(120),
    cDefine14         VARCHAR(120),
    cDefine15         INTEGER,
    cDefine16         DOUBLE PRECISION,
    dKeepDate         DATE,
    dVeriDate         DATE,
    bMzFirst          SMALLINT NOT NULL DEFAULT 0,
    bQvFirst          SMALLINT NOT NULL DEFAULT 0,
    bPnFirst          SMALLINT NOT NULL DEFAULT 0,
    bIsWjQc           SMALLINT NOT NULL DEFAULT 0,
    iMQuantity        NUMERIC(28,6),
    dARVDate          DATE,
    cChkCode          VARCHAR(30),
    dChkDate          DATE,
    cChkPerson        VARCHAR(60),
    VT_ID             INTEGER,
    gspcheck          VARCHAR(10),
    ipurorderid       INTEGER,
    ipurarriveid      INTEGER,
    iarriveid         INTEGER,
    isalebillid       INTEGER,
    cExch_Name        VARCHAR(60),
    iExchRate         NUMERIC(28,6),
    bFromPreYear      SMALLINT NOT NULL DEFAULT 0,
    bIsLsQuery        SMALLINT NOT NULL DEFAULT 0,
    bIsComplement     SMALLINT,
    iDiscountTaxType  SMALLINT,
    ireturncount      INTEGER,
    iverifystate      INTEGER,
    iswfcontrolled    INTEGER,
    cModifyPerson     VARCHAR(60),
    dModifyDate       DATE,
    dnmaketime        TIMESTAMP,
    dnmodifytime      TIMESTAMP,
    dnverifytime      TIMESTAMP,
    bredvouch         INTEGER,
    cVenMzPnProtocol  VARCHAR(30),
    dCreditStart      DATE,
    iCreditPeriod     INTEGER,
    dGatheringDate    DATE,
    bCredit           SMALLINT,
    iFlowId           INTEGER,
    cPzId             VARCHAR(40),
    cSourceLs         VARCHAR(60),
    cSourceCodeLs     VARCHAR(60),
    iPrintCount       INTEGER,
    csysbarcode       VARCHAR(80),
    cCurrentAuditor   VARCHAR(200)
);

CREATE TABLE IF NOT EXISTS RdRecords34 (
    AutoID         {{IDENTITY}},
    ID             INTEGER NOT NULL,
    cInvCode       VARCHAR(60),
    iNum           NUMERIC(28,6),
    cAssUnit       VARCHAR(35),
    iInvExchRate   NUMERIC(28,6),
    iQuantity      NUMERIC(28,6),
    iUnitCost      NUMERIC(28,6),
    iPrice         NUMERIC(28,2),
    iAPrice        NUMERIC(28,2),
    iPUnitCost     NUMERIC(28,6),
    iPPrice        NUMERIC(28,2),
    fACost         NUMERIC(28,6),
    iSQuantity     NUMERIC(28,6),
    iSNum          NUMERIC(28,6),
    iMoney         NUMERIC(28,2),
    iPreUseQty     NUMERIC(28,6),
    iMaterialFee   NUMERIC(28,2),
    iProcessFee    NUMERIC(28,2),
    iProductType   INTEGER,
    iOriMoney      NUMERIC(28,2),
    iOriCost       NUMERIC(28,6),
    cBatch         VARCHAR(60),
    dMadeDate      DATE,
    iMassDate      INTEGER,
    cMassUnit      VARCHAR(10),
    dVDate         DATE,
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    cDefine22      VARCHAR(120),
    cDefine23      VARCHAR(120),
    cDefine24      VARCHAR(120),
    cDefine25      VARCHAR(120),
    cDefine26      DOUBLE PRECISION,
    cDefine27      DOUBLE PRECISION,
    cDefine28      VARCHAR(120),
    cDefine29      VARCHAR(120),
    cDefine30      VARCHAR(120),
    cDefine31      VARCHAR(120),
    cDefine32      VARCHAR(120),
    cDefine33      VARCHAR(120),
    cDefine34      INTEGER,
    cDefine35      INTEGER,
    cDefine36      DATE,
    cDefine37      DATE,
    cItem_class    VARCHAR(20),
    cItemCode      VARCHAR(60),
    cItemCName     VARCHAR(60),
    cName          VARCHAR(255),
    cbAccounter    VARCHAR(60),
    dbKeepDate     DATE,
    bCosting       SMALLINT NOT NULL DEFAULT 1,
    bQvCreateBill  SMALLINT NOT NULL DEFAULT 0,
    iFlag          INTEGER,
    cbVenCode      VARCHAR(30),
    cVMIVenCode    VARCHAR(30),
    iDLsID         INTEGER
);

CREATE INDEX IF NOT EXISTS ix_rdrecord34_wh_date ON RdRecord34 (cWhCode, dDate);
CREATE INDEX IF NOT EXISTS ix_rdrecords34_id ON RdRecords34 (ID);
CREATE INDEX IF NOT EXISTS ix_rdrecords34_inv ON RdRecords34 (cInvCode);
CREATE INDEX IF NOT EXISTS ix_rdrecords34_acc ON RdRecords34 (cbAccounter);

-- Receipt and issue adjustment vouchers (types 20 and 21). zkts is raised by every update of
-- the head, so an editor sees a change made since it loaded the voucher.
CREATE TABLE IF NOT EXISTS JustInVouch (
    ID             {{IDENTITY}},
    cJVCode        VARCHAR(30) NOT NULL,
    dJVDate        DATE,
    cVouchType     VARCHAR(10),
    cBusType       VARCHAR(60),
    cBusCode       VARCHAR(30),
    iJustType      INTEGER,
    cAuto          VARCHAR(20),
    cWhCode        VARCHAR(20),
    cUnitCode      VARCHAR(30),
    cDepCode       VARCHAR(30),
    cPersonCode    VARCHAR(30),
    cRdCode        VARCHAR(20),
    cHandler       VARCHAR(60),
    cJVMemo        VARCHAR(255),
    cJVDefine1     VARCHAR(120),
    cJVDefine2     VARCHAR(120),
    cJVDefine3     VARCHAR(120),
    cAccounter     VARCHAR(60),
    cMaker         VARCHAR(60),
    cDefine1       VARCHAR(120),
    cDefine2       VARCHAR(120),
    cDefine3       VARCHAR(120),
    cDefine4       DATE,
    cDefine5       INTEGER,
    cDefine6       DATE,
    cDefine7       DOUBLE PRECISION,
    cDefine8       VARCHAR(120),
    cDefine9       VARCHAR(120),
    cDefine10      VARCHAR(120),
    cDefine11      VARCHAR(120),
    cDefine12      VARCHAR(120),
    cDefine13      VARCHAR(120),
    cDefine14      VARCHAR(120),
    cDefine15      INTEGER,
    cDefine16      DOUBLE PRECISION,
    cSysBarCode    VARCHAR(80),
    iPrintCount    INTEGER,
    iJustAss       INTEGER,
    bPZ            SMALLINT NOT NULL DEFAULT 0,
    iJustOut       INTEGER,
    bRdFlag        SMALLINT,
    iNetLock       INTEGER,
    bSale          SMALLINT NOT NULL DEFAULT 0,
    VT_ID          INTEGER,
    VT_ID2         INTEGER,
    dnmaketime     DATE,
    cModifier      VARCHAR(60),
    dModifiedDate  DATE,
    dModifiedTime  TIMESTAMP,
    zkts           BIGINT NOT NULL DEFAULT 1
);

CREATE UNIQUE INDEX IF NOT EXISTS ux_justinvouch_code ON JustInVouch (cJVCode);
CREATE INDEX IF NOT EXISTS ix_justinvouch_date ON JustInVouch (dJVDate);

CREATE TABLE IF NOT EXISTS JustInVouchs (
    AutoID            {{IDENTITY}},
    ID                INTEGER,
    cJVCode           VARCHAR(30),
    cInvCode          VARCHAR(60),
    iJVPrice          NUMERIC(28,2),
    cbAccounter       VARCHAR(60),
    dKeepDate         DATE,
    bCosting          SMALLINT NOT NULL DEFAULT 1,
    cSRcVoutype       VARCHAR(10),
    cmocode           VARCHAR(30),
    imoseq            INTEGER,
    iopseq            VARCHAR(10),
    copdesc           VARCHAR(60),
    cmworkcentercode  VARCHAR(30),
    cMoLotCode        VARCHAR(60),
    cCorCode          VARCHAR(30),
    CorID             INTEGER,
    cJVBatch          VARCHAR(60),
    cObjCode          VARCHAR(60),
    cBVencode         VARCHAR(30),
    cInVouchCode      VARCHAR(30),
    iJustInsId        INTEGER,
    iMassDate         INTEGER,
    dMadeDate         DATE,
    cFree1            VARCHAR(120),
    cFree2            VARCHAR(120),
    cFree3            VARCHAR(120),
    cFree4            VARCHAR(120),
    cFree5            VARCHAR(120),
    cFree6            VARCHAR(120),
    cFree7            VARCHAR(120),
    cFree8            VARCHAR(120),
    cFree9            VARCHAR(120),
    cFree10           VARCHAR(120),
    cDefine22         VARCHAR(120),
    cDefine23         VARCHAR(120),
    cDefine24         VARCHAR(120),
    cDefine25         VARCHAR(120),
    cDefine26         DOUBLE PRECISION,
    cDefine27         DOUBLE PRECISION,
    cDefine28         VARCHAR(120),
    cDefine29         VARCHAR(120),
    cDefine30         VARCHAR(120),
    cDefine31         VARCHAR(120),
    cDefine32         VARCHAR(120),
    cDefine33         VARCHAR(120),
    cDefine34         INTEGER,
    cDefine35         INTEGER,
    cDefine36         DATE,
    cDefine37         DATE,
    cItem_class       VARCHAR(20),
    cItemCode         VARCHAR(60),
    cItemCName        VARCHAR(60),
    cName             VARCHAR(255)
);

CREATE INDEX IF NOT EXISTS ix_justinvouchs_id ON JustInVouchs (ID);
CREATE INDEX IF NOT EXISTS ix_justinvouchs_code ON JustInVouchs (cJVCode);
CREATE INDEX IF NOT EXISTS ix_justinvouchs_inv ON JustInVouchs (cInvCode);

-- ---------------------------------------------------------------------------
-- Purchasing and vendor-managed stock
-- ---------------------------------------------------------------------------

-- Purchase settlements: which receipt (cUpSoType 01) or VMI usage (70) line an invoice line
-- (iBsID) settles. bMakePz NULL means no ledger voucher yet.
CREATE TABLE IF NOT EXISTS PurSettleVouch (
    PSVID        {{IDENTITY}},
    cSVCode      VARCHAR(30),
    dSVDate      DATE,
    cSettleType  VARCHAR(10),
    bFirst       SMALLINT NOT NULL DEFAULT 0,
    cBusType     VARCHAR(60),
    bMakePz      SMALLINT
);

CREATE TABLE IF NOT EXISTS PurSettleVouchs (
    ID           {{IDENTITY}},
    PSVID        INTEGER NOT NULL,
    iRdsID       INTEGER,
    cUpSoType    VARCHAR(10),
    iBsID        INTEGER,
    cInvCode     VARCHAR(60),
    cFree1       VARCHAR(120),
    cFree2       VARCHAR(120),
    cFree3       VARCHAR(120),
    cFree4       VARCHAR(120),
    cFree5       VARCHAR(120),
    cFree6       VARCHAR(120),
    cFree7       VARCHAR(120),
    cFree8       VARCHAR(120),
    cFree9       VARCHAR(120),
    cFree10      VARCHAR(120),
    iSVQuantity  NUMERIC(28,6),
    iSVPrice     NUMERIC(28,2),
    iSVAPrice    NUMERIC(28,2),
    iSVCost      NUMERIC(28,6),
    bAccount     SMALLINT NOT NULL DEFAULT 0,
    bIsPurAcc    SMALLINT NOT NULL DEFAULT 0,
    cbAccounter  VARCHAR(60),
    dKeepDate    DATE
);

CREATE INDEX IF NOT EXISTS ix_pursettlevouchs_psvid ON PurSettleVouchs (PSVID);
CREATE INDEX IF NOT EXISTS ix_pursettlevouchs_rds ON PurSettleVouchs (iRdsID);
CREATE INDEX IF NOT EXISTS ix_pursettlevouchs_bs ON PurSettleVouchs (iBsID);

-- Purchase invoices.
CREATE TABLE IF NOT EXISTS PurBillVouch (
    PBVID         {{IDENTITY}},
    cPBVCode      VARCHAR(30),
    cPBVBillType  VARCHAR(10),
    cBusType      VARCHAR(60),
    cVenCode      VARCHAR(30),
    cUnitCode     VARCHAR(30),
    cExch_Name    VARCHAR(60),
    cExchRate     NUMERIC(28,6),
    bPayment      SMALLINT NOT NULL DEFAULT 0,
    cPBVVerifier  VARCHAR(60),
    cPTCode       VARCHAR(20),
    cPayCode      VARCHAR(20),
    cNLostType    VARCHAR(20),
    cDefine1      VARCHAR(120),
    cDefine2      VARCHAR(120),
    cDefine3      VARCHAR(120),
    cDefine4      DATE,
    cDefine5      INTEGER,
    cDefine6      DATE,
    cDefine7      DOUBLE PRECISION,
    cDefine8      VARCHAR(120),
    cDefine9      VARCHAR(120),
    cDefine10     VARCHAR(120),
    cDefine11     VARCHAR(120),
    cDefine12     VARCHAR(120),
    cDefine13     VARCHAR(120),
    cDefine14     VARCHAR(120),
    cDefine15     INTEGER,
    cDefine16     DOUBLE PRECISION
);

CREATE TABLE IF NOT EXISTS PurBillVouchs (
    ID            {{IDENTITY}},
    PBVID         INTEGER NOT NULL,
    RdsID         INTEGER,
    cClue         VARCHAR(30),
    dSDate        DATE,
    dSignDate     DATE,
    bPayment      SMALLINT NOT NULL DEFAULT 0,
    cInvCode      VARCHAR(60),
    iPBVQuantity  NUMERIC(28,6),
    iMoney        NUMERIC(28,2),
    iOriMoney     NUMERIC(28,2),
    iTaxPrice     NUMERIC(28,2),
    iOriTaxPrice  NUMERIC(28,2),
    iSum          NUMERIC(28,2),
    iOriSum       NUMERIC(28,2),
    mNLostTax     NUMERIC(28,2),
    iNLostQuan    NUMERIC(28,6),
    cItem_class   VARCHAR(20),
    cItemCode     VARCHAR(60),
    cItemName     VARCHAR(255),
    cFree1        VARCHAR(120),
    cFree2        VARCHAR(120),
    cFree3        VARCHAR(120),
    cFree4        VARCHAR(120),
    cFree5        VARCHAR(120),
    cFree6        VARCHAR(120),
    cFree7        VARCHAR(120),
    cFree8        VARCHAR(120),
    cFree9        VARCHAR(120),
    cFree10       VARCHAR(120),
    cDefine22     VARCHAR(120),
    cDefine23     VARCHAR(120),
    cDefine24     VARCHAR(120),
    cDefine25     VARCHAR(120),
    cDefine26     DOUBLE PRECISION,
    cDefine27     DOUBLE PRECISION,
    cDefine28     VARCHAR(120),
    cDefine29     VARCHAR(120),
    cDefine30     VARCHAR(120),
    cDefine31     VARCHAR(120),
    cDefine32     VARCHAR(120),
    cDefine33     VARCHAR(120),
    cDefine34     INTEGER,
    cDefine35     INTEGER,
    cDefine36     DATE,
    cDefine37     DATE
);

CREATE INDEX IF NOT EXISTS ix_purbillvouchs_pbvid ON PurBillVouchs (PBVID);
CREATE INDEX IF NOT EXISTS ix_purbillvouchs_clue ON PurBillVouchs (cClue);

-- Usage of vendor-managed stock (source type 70 of a settlement).
CREATE TABLE IF NOT EXISTS Mz_T_VMIUsedVouch (
    ID          {{IDENTITY}},
    cCode       VARCHAR(30),
    cVouchType  VARCHAR(10),
    dDate       DATE,
    bMzFirst    SMALLINT NOT NULL DEFAULT 0,
    cBusType    VARCHAR(60),
    cWhCode     VARCHAR(20),
    cVenCode    VARCHAR(30),
    cExch_Name  VARCHAR(60),
    iExchRate   NUMERIC(28,6)
);

CREATE TABLE IF NOT EXISTS Mz_T_VMIUsedVouchs (
    AutoID            {{IDENTITY}},
    ID                INTEGER NOT NULL,
    cInvCode          VARCHAR(60),
    iConfirmQuantity  NUMERIC(28,6),
    iSQuantity        NUMERIC(28,6),
    iACost            NUMERIC(28,6),
    iAPrice           NUMERIC(28,2),
    iCost             NUMERIC(28,6),
    iMoney            NUMERIC(28,2),
    iSMoney           NUMERIC(28,2),
    iOriMoney         NUMERIC(28,2),
    cFree1            VARCHAR(120),
    cFree2            VARCHAR(120),
    cFree3            VARCHAR(120),
    cFree4            VARCHAR(120),
    cFree5            VARCHAR(120),
    cFree6            VARCHAR(120),
    cFree7            VARCHAR(120),
    cFree8            VARCHAR(120),
    cFree9            VARCHAR(120),
    cFree10           VARCHAR(120),
    cbAccounter       VARCHAR(60),
    dKeepDate         DATE
);

CREATE INDEX IF NOT EXISTS ix_mz_t_vmiusedvouchs_id ON Mz_T_VMIUsedVouchs (ID);
CREATE INDEX IF NOT EXISTS ix_mz_t_vmiusedvouchs_inv ON Mz_T_VMIUsedVouchs (cInvCode);

-- ---------------------------------------------------------------------------
-- Sales
-- ---------------------------------------------------------------------------

-- Dispatch notes; type 05 with iSale 0 is a consignment dispatch.
CREATE TABLE IF NOT EXISTS DispatchList (
    DLID         {{IDENTITY}},
    cDLCode      VARCHAR(30),
    cVouchType   VARCHAR(10),
    cBusType     VARCHAR(60),
    dDate        DATE,
    cSTCode      VARCHAR(20),
    cDepCode     VARCHAR(30),
    cPersonCode  VARCHAR(30),
    cCusCode     VARCHAR(30),
    iSale        SMALLINT NOT NULL DEFAULT 0,
    cMaker       VARCHAR(60),
    cVerifier    VARCHAR(60),
    cCloser      VARCHAR(60),
    cMemo        VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS DispatchLists (
    iDLsID           {{IDENTITY}},
    DLID             INTEGER NOT NULL,
    cWhCode          VARCHAR(20),
    cInvCode         VARCHAR(60),
    iQuantity        NUMERIC(28,6),
    iNum             NUMERIC(28,6),
    iSettleQuantity  NUMERIC(28,6),
    iSettleNum       NUMERIC(28,6),
    cFree1           VARCHAR(120),
    cFree2           VARCHAR(120),
    cFree3           VARCHAR(120),
    cFree4           VARCHAR(120),
    cFree5           VARCHAR(120),
    cFree6           VARCHAR(120),
    cFree7           VARCHAR(120),
    cFree8           VARCHAR(120),
    cFree9           VARCHAR(120),
    cFree10          VARCHAR(120),
    cItem_class      VARCHAR(20),
    cItemCode        VARCHAR(60),
    cItemName        VARCHAR(255),
    cItem_CName      VARCHAR(60),
    bCosting         SMALLINT NOT NULL DEFAULT 1,
    bQvCreateBill    SMALLINT NOT NULL DEFAULT 0,
    cbAccounter      VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_dispatchlists_dlid ON DispatchLists (DLID);
CREATE INDEX IF NOT EXISTS ix_dispatchlists_inv ON DispatchLists (cInvCode);

-- Sales invoices.
CREATE TABLE IF NOT EXISTS SaleBillVouch (
    SBVID       {{IDENTITY}},
    cSBVCode    VARCHAR(30),
    cVouchType  VARCHAR(10),
    cBusType    VARCHAR(60),
    dDate       DATE,
    cSTCode     VARCHAR(20),
    iDisp       INTEGER,
    cChecker    VARCHAR(60),
    cInvalider  VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS SaleBillVouchs (
    AutoID       {{IDENTITY}},
    SBVID        INTEGER NOT NULL,
    cInvCode     VARCHAR(60),
    iQuantity    NUMERIC(28,6),
    iDLsID       INTEGER,
    iSaleOutID   INTEGER,
    cbAccounter  VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_salebillvouchs_sbvid ON SaleBillVouchs (SBVID);
CREATE INDEX IF NOT EXISTS ix_salebillvouchs_dls ON SaleBillVouchs (iDLsID);
CREATE INDEX IF NOT EXISTS ix_salebillvouchs_out ON SaleBillVouchs (iSaleOutID);

-- Consignment settlement lines.
CREATE TABLE IF NOT EXISTS EnDispatchs (
    AutoID           {{IDENTITY}},
    ID               INTEGER,
    cInvCode         VARCHAR(60),
    iSettleQuantity  NUMERIC(28,6),
    iSettleNum       NUMERIC(28,6)
);

-- Direct-shipment sales orders.
CREATE TABLE IF NOT EXISTS Fz_somain (
    id        {{IDENTITY}},
    cBusType  VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Fz_sodetails (
    iSOsID       {{IDENTITY}},
    id           INTEGER NOT NULL,
    cInvCode     VARCHAR(60),
    iQuantity    NUMERIC(28,6),
    fPurBillQty  NUMERIC(28,6)
);

CREATE INDEX IF NOT EXISTS ix_fz_sodetails_id ON Fz_sodetails (id);

-- ---------------------------------------------------------------------------
-- Export, import and invoices
-- ---------------------------------------------------------------------------

-- Export tax drawbacks.
CREATE TABLE IF NOT EXISTS yk_drawback (
    ID             {{IDENTITY}},
    cVouchType     VARCHAR(10),
    cCode          VARCHAR(30),
    dDate          DATE,
    cDepCode       VARCHAR(30),
    cPersonCode    VARCHAR(30),
    cCredenceCode  VARCHAR(40),
    dCredenceDate  DATE,
    iState         INTEGER,
    cDefine1       VARCHAR(120),
    cDefine2       VARCHAR(120),
    cDefine3       VARCHAR(120),
    cDefine4       DATE,
    cDefine5       INTEGER,
    cDefine6       DATE,
    cDefine7       DOUBLE PRECISION,
    cDefine8       VARCHAR(120),
    cDefine9       VARCHAR(120),
    cDefine10      VARCHAR(120),
    cDefine11      VARCHAR(120),
    cDefine12      VARCHAR(120),
    cDefine13      VARCHAR(120),
    cDefine14      VARCHAR(120),
    cDefine15      INTEGER,
    cDefine16      DOUBLE PRECISION
);

CREATE TABLE IF NOT EXISTS yk_drawbackdetailex (
    AutoID         {{IDENTITY}},
    ID             INTEGER NOT NULL,
    InvoiceAutoID  INTEGER,
    cInvCode       VARCHAR(60),
    cCusCode       VARCHAR(30),
    cSTCode        VARCHAR(20),
    cBusType       VARCHAR(60),
    fDrbTaxMoney   NUMERIC(28,2),
    fVatMoney      NUMERIC(28,2),
    fExciseMoney   NUMERIC(28,2),
    fDrQty         NUMERIC(28,6),
    cItem_class    VARCHAR(20),
    cItemCode      VARCHAR(60),
    cItemName      VARCHAR(255),
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    cDefine22      VARCHAR(120),
    cDefine23      VARCHAR(120),
    cDefine24      VARCHAR(120),
    cDefine25      VARCHAR(120),
    cDefine26      DOUBLE PRECISION,
    cDefine27      DOUBLE PRECISION,
    cDefine28      VARCHAR(120),
    cDefine29      VARCHAR(120),
    cDefine30      VARCHAR(120),
    cDefine31      VARCHAR(120),
    cDefine32      VARCHAR(120),
    cDefine33      VARCHAR(120),
    cDefine34      INTEGER,
    cDefine35      INTEGER,
    cDefine36      DATE,
    cDefine37      DATE
);

CREATE INDEX IF NOT EXISTS ix_yk_drawbackdetailex_id ON yk_drawbackdetailex (ID);
CREATE INDEX IF NOT EXISTS ix_yk_drawbackdetailex_inv ON yk_drawbackdetailex (InvoiceAutoID);

CREATE TABLE IF NOT EXISTS yk_invoicedetail (
    AutoID       {{IDENTITY}},
    ID           INTEGER NOT NULL,
    cInvCode     VARCHAR(60),
    iQuantity    NUMERIC(28,6),
    bCosting     SMALLINT NOT NULL DEFAULT 1,
    cbAccounter  VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_yk_invoicedetail_id ON yk_invoicedetail (ID);

CREATE TABLE IF NOT EXISTS yk_order (
    id          {{IDENTITY}},
    iBusTypeID  INTEGER
);

CREATE TABLE IF NOT EXISTS yk_orderdetail (
    AutoID  {{IDENTITY}},
    id      INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS ix_yk_orderdetail_id ON yk_orderdetail (id);

-- Freight and other cost invoices.
CREATE TABLE IF NOT EXISTS Vj_Invoice (
    ID                {{IDENTITY}},
    cCode             VARCHAR(30),
    cVouchType        VARCHAR(10),
    cInvoiceTypeCode  VARCHAR(20),
    iPayment          INTEGER,
    cExch_Name        VARCHAR(60),
    fExchRate         NUMERIC(28,6)
);

CREATE TABLE IF NOT EXISTS Vj_InvoiceDetail (
    AutoID     {{IDENTITY}},
    ID         INTEGER NOT NULL,
    fNatMoney  NUMERIC(28,2),
    cCredence  VARCHAR(40)
);

CREATE INDEX IF NOT EXISTS ix_vj_invoicedetail_id ON Vj_InvoiceDetail (ID);

-- ---------------------------------------------------------------------------
-- Payables
-- ---------------------------------------------------------------------------

-- Payments and their settlement against invoices (cCoVouchType/cCoVouchID).
CREATE TABLE IF NOT EXISTS Jq_CloseBill (
    iID           {{IDENTITY}},
    cCoVouchType  VARCHAR(10),
    cCoVouchID    VARCHAR(30),
    cVouchType    VARCHAR(10),
    cDigest       VARCHAR(255),
    iAmount       NUMERIC(28,2),
    iAmount_f     NUMERIC(28,2),
    iExchRate     NUMERIC(28,6),
    cExch_Name    VARCHAR(60),
    dVouchDate    DATE,
    cDeptCode     VARCHAR(30),
    cPerson       VARCHAR(30),
    cDwCode       VARCHAR(30),
    cSSCode       VARCHAR(20)
);

CREATE INDEX IF NOT EXISTS ix_jq_closebill_co ON Jq_CloseBill (cCoVouchType, cCoVouchID);

CREATE TABLE IF NOT EXISTS Jq_Detail (
    Auto_ID       {{IDENTITY}},
    iBVid         INTEGER,
    iFlag         INTEGER,
    cFlag         VARCHAR(10),
    cProcStyle    VARCHAR(20),
    cCoVouchType  VARCHAR(10),
    cCoVouchID    VARCHAR(30),
    cVouchType    VARCHAR(10),
    cVouchID      VARCHAR(30),
    cDigest       VARCHAR(255),
    iDAmount      NUMERIC(28,2),
    iDAmount_f    NUMERIC(28,2),
    iDAmount_s    NUMERIC(28,6),
    iExchRate     NUMERIC(28,6),
    cExch_Name    VARCHAR(60),
    dVouchDate    DATE,
    cInvCode      VARCHAR(60),
    cDeptCode     VARCHAR(30),
    cPerson       VARCHAR(30),
    cDwCode       VARCHAR(30),
    cSSCode       VARCHAR(20),
    cGLSign       VARCHAR(10),
    iGLNo_ID      INTEGER,
    cPZID         VARCHAR(40),
    iSignSeq      INTEGER,
    cCode         VARCHAR(40),
    cItem_Class   VARCHAR(20),
    cItemCode     VARCHAR(60),
    cDefine1      VARCHAR(120),
    cDefine2      VARCHAR(120),
    cDefine3      VARCHAR(120),
    cDefine4      DATE,
    cDefine5      INTEGER,
    cDefine6      DATE,
    cDefine7      DOUBLE PRECISION,
    cDefine8      VARCHAR(120),
    cDefine9      VARCHAR(120),
    cDefine10     VARCHAR(120),
    cDefine11     VARCHAR(120),
    cDefine12     VARCHAR(120),
    cDefine13     VARCHAR(120),
    cDefine14     VARCHAR(120),
    cDefine15     INTEGER,
    cDefine16     DOUBLE PRECISION
);

CREATE INDEX IF NOT EXISTS ix_jq_detail_co ON Jq_Detail (cCoVouchType, cCoVouchID);
CREATE INDEX IF NOT EXISTS ix_jq_detail_vouch ON Jq_Detail (cVouchType, cVouchID);

-- Input-tax accounts by class prefix (row 22: the default tax account).
CREATE TABLE IF NOT EXISTS Jq_InputCode (
    cNum     VARCHAR(20) NOT NULL PRIMARY KEY,
    cApCode  VARCHAR(40)
);

-- Payables and receivables account set-ups per year, copied to the new year.
CREATE TABLE IF NOT EXISTS Jq_OppCodeSet (
    auto_id        {{IDENTITY}},
    cInvCode       VARCHAR(60),
    cInvCCode      VARCHAR(30),
    cCusVendCode   VARCHAR(30),
    cCusVendCCode  VARCHAR(30),
    cSaPuTypeCode  VARCHAR(20),
    cDistrictCode  VARCHAR(30),
    cExch_Name     VARCHAR(60),
    iTax           NUMERIC(10,4),
    cSaIncomeCode  VARCHAR(40),
    cYjzzsCode     VARCHAR(40),
    cSaRetCode     VARCHAR(40),
    cCmIncomeCode  VARCHAR(40),
    cExIncomeCode  VARCHAR(40),
    cSrIncomeCode  VARCHAR(40),
    cPuCode        VARCHAR(40),
    cPuTaxCode     VARCHAR(40),
    cJxszcCode     VARCHAR(40),
    cExRetCode     VARCHAR(40),
    cFlag          VARCHAR(10),
    iYear          INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS ix_jq_oppcodeset_year ON Jq_OppCodeSet (iYear, cFlag);
CREATE TABLE IF NOT EXISTS Jq_CtrlCodeSet (
    auto_id        {{IDENTITY}},
    cInvCode       VARCHAR(60),
    cInvCCode      VARCHAR(30),
    cCusVendCode   VARCHAR(30),
    cCusVendCCode  VARCHAR(30),
    cSaPuTypeCode  VARCHAR(20),
    cDistrictCode  VARCHAR(30),
    cExch_Name     VARCHAR(60),
    cCtrlCode      VARCHAR(40),
    cPreCode       VARCHAR(40),
    cFlag          VARCHAR(10),
    iYear          INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS ix_jq_ctrlcodeset_year ON Jq_CtrlCodeSet (iYear, cFlag);

-- Running-number counters, one row per type and module (PZ/Qv numbers voucher groups).
CREATE TABLE IF NOT EXISTS Jq_CancelNo (
    cType      VARCHAR(10) NOT NULL,
    cFlag      VARCHAR(10) NOT NULL,
    iCancelNo  INTEGER,
    PRIMARY KEY (cType, cFlag)
);

-- ---------------------------------------------------------------------------
-- Standard costing
-- ---------------------------------------------------------------------------

-- Cost versions; the one with DefaultVer 1 prices the openings.
CREATE TABLE IF NOT EXISTS bw_CO_CoVersion (
    CoVersion   VARCHAR(30) NOT NULL PRIMARY KEY,
    CoMonth     INTEGER,
    DefaultVer  SMALLINT
);

-- Configured parts: an inventory with one value per configuration free item.
CREATE TABLE IF NOT EXISTS bas_part (
    PartId   {{IDENTITY}},
    InvCode  VARCHAR(60) NOT NULL,
    Free1    VARCHAR(120),
    Free2    VARCHAR(120),
    Free3    VARCHAR(120),
    Free4    VARCHAR(120),
    Free5    VARCHAR(120),
    Free6    VARCHAR(120),
    Free7    VARCHAR(120),
    Free8    VARCHAR(120),
    Free9    VARCHAR(120),
    Free10   VARCHAR(120)
);

CREATE INDEX IF NOT EXISTS ix_bas_part_inv ON bas_part (InvCode);

CREATE TABLE IF NOT EXISTS bw_CO_InvStdPrice (
    iPartId        INTEGER NOT NULL,
    CoVersion      VARCHAR(30) NOT NULL,
    fInvStdCost    NUMERIC(28,6),
    fLaborStdCost  NUMERIC(28,6),
    fManuFixCost   NUMERIC(28,6),
    fManuVarCost   NUMERIC(28,6),
    fOmCost        NUMERIC(28,6),
    PRIMARY KEY (iPartId, CoVersion)
);

-- Variances of a goods-shipped ledger row (iQvSubID) and their accounts; iPeriod is
-- year * 100 for an opening row.
CREATE TABLE IF NOT EXISTS bw_CO_EnSubsidiary (
    iQvSubID              INTEGER NOT NULL PRIMARY KEY,
    iPartID               INTEGER,
    iPeriod               INTEGER,
    fInvQuanDif           NUMERIC(28,2),
    fInvPriceDif          NUMERIC(28,2),
    fLbrQuanDif           NUMERIC(28,2),
    fLbrPriceDif          NUMERIC(28,2),
    fLbrSemiDif           NUMERIC(28,2),
    fManuFixQuanDif       NUMERIC(28,2),
    fManuFixPriceDif      NUMERIC(28,2),
    fSemiManuFixDif       NUMERIC(28,2),
    fManuVarQuanDif       NUMERIC(28,2),
    fManuVarPriceDif      NUMERIC(28,2),
    fSemiManuVarDif       NUMERIC(28,2),
    fOmCostDif            NUMERIC(28,2),
    fSemiOmDif            NUMERIC(28,2),
    cInvPriceDifCode      VARCHAR(40),
    cInvQuanDifCode       VARCHAR(40),
    cLbrQuanDifCode       VARCHAR(40),
    cLbrPriceDifCode      VARCHAR(40),
    cManuFixQuanDifCode   VARCHAR(40),
    cManuFixPriceDifCode  VARCHAR(40),
    cManuVarQuanDifCode   VARCHAR(40),
    cManuVarPriceDifCode  VARCHAR(40),
    cOmCostDifCode        VARCHAR(40),
    cSemiLbrDifCode       VARCHAR(40),
    cSemiManuFixDifCode   VARCHAR(40),
    cSemiManuVarDifCode   VARCHAR(40),
    cSemiOmDifCode        VARCHAR(40)
);

-- Standard cost of a goods-shipped row (AutoID = the ledger row): per cost element and
-- variance its value, returned part, invoiced part, open sum and unit value.
CREATE TABLE IF NOT EXISTS bw_CO_DispatchListCost (
    AutoID               INTEGER NOT NULL PRIMARY KEY,
    InID                 INTEGER,
    iYear                INTEGER,
    cVouType             VARCHAR(10),
    iQuantity            NUMERIC(28,6),
    iBackQuantity        NUMERIC(28,6),
    iBillQuantity        NUMERIC(28,6),
    iSumQuantity         NUMERIC(28,6),
    fStdPrice            NUMERIC(28,2),
    fStdBackPrice        NUMERIC(28,2),
    fStdBillPrice        NUMERIC(28,2),
    fStdSumPrice         NUMERIC(28,2),
    fUnitStdPrice        NUMERIC(28,6),
    fStdLbr              NUMERIC(28,2),
    fStdBackLbr          NUMERIC(28,2),
    fStdBillLbr          NUMERIC(28,2),
    fStdSumLbr           NUMERIC(28,2),
    fUnitStdLbr          NUMERIC(28,6),
    fStdFixManu          NUMERIC(28,2),
    fStdBackFixManu      NUMERIC(28,2),
    fStdBillFixManu      NUMERIC(28,2),
    fStdSumFixManu       NUMERIC(28,2),
    fUnitStdFixManu      NUMERIC(28,6),
    fStdVarManu          NUMERIC(28,2),
    fStdBackVarManu      NUMERIC(28,2),
    fStdBillVarManu      NUMERIC(28,2),
    fStdSumVarManu       NUMERIC(28,2),
    fUnitStdVarManu      NUMERIC(28,6),
    fStdOM               NUMERIC(28,2),
    fStdBackOM           NUMERIC(28,2),
    fStdBillOM           NUMERIC(28,2),
    fStdSumOM            NUMERIC(28,2),
    fUnitStdOM           NUMERIC(28,6),
    fPriceDif            NUMERIC(28,2),
    fBackPricedif        NUMERIC(28,2),
    fBillPriceDif        NUMERIC(28,2),
    fSumPriceDif         NUMERIC(28,2),
    fUnitPriceDif        NUMERIC(28,6),
    fQuantityDif         NUMERIC(28,2),
    fBackQuantitydif     NUMERIC(28,2),
    fBillQuantityDif     NUMERIC(28,2),
    fSumQuantityDif      NUMERIC(28,2),
    fUnitQuantityDif     NUMERIC(28,6),
    fLbrPriceDif         NUMERIC(28,2),
    fBackLbrPricedif     NUMERIC(28,2),
    fBillLbrPriceDif     NUMERIC(28,2),
    fSumLbrPriceDif      NUMERIC(28,2),
    fUnitLbrPriceDif     NUMERIC(28,6),
    fLbrQuantityDif      NUMERIC(28,2),
    fBackLbrQuantitydif  NUMERIC(28,2),
    fBillLbrQuantityDif  NUMERIC(28,2),
    fSumLbrQuantityDif   NUMERIC(28,2),
    fUnitLbrQuantityDif  NUMERIC(28,6),
    fSemiLbrDif          NUMERIC(28,2),
    fBackSemiLbrdif      NUMERIC(28,2),
    fBillSemiLbrDif      NUMERIC(28,2),
    fSumSemiLbrDif       NUMERIC(28,2),
    fUnitSemiLbrDif      NUMERIC(28,6),
    fFixManuDif          NUMERIC(28,2),
    fBackFixManudif      NUMERIC(28,2),
    fBillFixManuDif      NUMERIC(28,2),
    fSumFixManuDif       NUMERIC(28,2),
    fUnitFixManuDif      NUMERIC(28,6),
    fFixManuNumDif       NUMERIC(28,2),
    fBackFixManuNumdif   NUMERIC(28,2),
    fBillFixManuNumDif   NUMERIC(28,2),
    fSumFixManuNumDif    NUMERIC(28,2),
    fUnitFixManuNumDif   NUMERIC(28,6),
    fSemiFixManuDif      NUMERIC(28,2),
    fBackSemiFixManudif  NUMERIC(28,2),
    fBillSemiFixManuDif  NUMERIC(28,2),
    fSumSemiFixManuDif   NUMERIC(28,2),
    fUnitSemiFixManuDif  NUMERIC(28,6),
    fVarManuDif          NUMERIC(28,2),
    fBackVarManudif      NUMERIC(28,2),
    fBillVarManuDif      NUMERIC(28,2),
    fSumVarManuDif       NUMERIC(28,2),
    fUnitVarManuDif      NUMERIC(28,6),
    fVarManuNumDif       NUMERIC(28,2),
    fBackVarManuNumdif   NUMERIC(28,2),
    fBillVarManuNumDif   NUMERIC(28,2),
    fSumVarManuNumDif    NUMERIC(28,2),
    fUnitVarManuNumDif   NUMERIC(28,6),
    fSemiVarManuDif      NUMERIC(28,2),
    fBackSemiVarManudif  NUMERIC(28,2),
    fBillSemiVarManuDif  NUMERIC(28,2),
    fSumSemiVarManuDif   NUMERIC(28,2),
    fUnitSemiVarManuDif  NUMERIC(28,6),
    fOMDif               NUMERIC(28,2),
    fBackOMdif           NUMERIC(28,2),
    fBillOMDif           NUMERIC(28,2),
    fSumOMDif            NUMERIC(28,2),
    fUnitOMDif           NUMERIC(28,6),
    fSemiOMDif           NUMERIC(28,2),
    fBackSemiOMdif       NUMERIC(28,2),
    fBillSemiOMDif       NUMERIC(28,2),
    fSumSemiOMDif        NUMERIC(28,2),
    fUnitSemiOMDif       NUMERIC(28,6)
);

-- Variance accounts of a costing-ledger row, written back by the voucher save.
CREATE TABLE IF NOT EXISTS bw_CO_SubsiDiary (
    Qv_AutoId                INTEGER NOT NULL PRIMARY KEY,
    fInvPriceDifCode         VARCHAR(40),
    fInvQuanDifCode          VARCHAR(40),
    fLbrPriceDifCode         VARCHAR(40),
    fLbrQuanDifCode          VARCHAR(40),
    fSemiLbrQuanDifCode      VARCHAR(40),
    fManuFixPriceDifCode     VARCHAR(40),
    fManuFixQuanDifCode      VARCHAR(40),
    fSemiManuFixQuanDifCode  VARCHAR(40),
    fManuVarPriceDifCode     VARCHAR(40),
    fManuVarQuanDifCode      VARCHAR(40),
    fSemiManuVarQuanDifCode  VARCHAR(40),
    fOmCostDifCode           VARCHAR(40),
    fSemiOmQuanDifCode       VARCHAR(40),
    cDifPZid                 VARCHAR(40)
);

-- Differences from a standard-price update per costing-ledger row (cType 1: material).
CREATE TABLE IF NOT EXISTS bw_co_coverstdif (
    AutoID        {{IDENTITY}},
    qv_AutoID     INTEGER NOT NULL,
    cType         INTEGER,
    fPriceDifChg  NUMERIC(28,2),
    fQuanDifChg   NUMERIC(28,2)
);

CREATE INDEX IF NOT EXISTS ix_bw_co_coverstdif_sub ON bw_co_coverstdif (qv_AutoID);

-- Difference accounts per inventory class and year.
CREATE TABLE IF NOT EXISTS bw_CO_InvCCode (
    AutoID          {{IDENTITY}},
    cInvCCode       VARCHAR(30),
    cType           VARCHAR(10),
    iYear           INTEGER NOT NULL,
    cInvPrcDifCode  VARCHAR(40),
    cInvVerDifCode  VARCHAR(40),
    cOMCostDifCode  VARCHAR(40)
);

CREATE INDEX IF NOT EXISTS ix_bw_co_invccode_key ON bw_CO_InvCCode (iYear, cType, cInvCCode);

-- Costing-ledger adjustment rows already vouchered by standard costing.
CREATE TABLE IF NOT EXISTS bw_CO_JustvouchMakedPZInST (
    Autoid_Qv  INTEGER NOT NULL PRIMARY KEY
);

-- ---------------------------------------------------------------------------
-- Archives and platform tables
-- ---------------------------------------------------------------------------

-- Inventory extension keyed by the inventory code.
CREATE TABLE IF NOT EXISTS Inventory_Sub (
    cInvSubCode    VARCHAR(60) NOT NULL PRIMARY KEY,
    fMaterialCost  NUMERIC(28,6),
    bFree1         SMALLINT NOT NULL DEFAULT 0,
    bFree2         SMALLINT NOT NULL DEFAULT 0,
    bFree3         SMALLINT NOT NULL DEFAULT 0,
    bFree4         SMALLINT NOT NULL DEFAULT 0,
    bFree5         SMALLINT NOT NULL DEFAULT 0,
    bFree6         SMALLINT NOT NULL DEFAULT 0,
    bFree7         SMALLINT NOT NULL DEFAULT 0,
    bFree8         SMALLINT NOT NULL DEFAULT 0,
    bFree9         SMALLINT NOT NULL DEFAULT 0,
    bFree10        SMALLINT NOT NULL DEFAULT 0,
    bImport        SMALLINT NOT NULL DEFAULT 0
);

-- Planned costs per inventory and free-item combination.
CREATE TABLE IF NOT EXISTS InvCheckFree (
    InvChkFreeGuid  VARCHAR(36) NOT NULL PRIMARY KEY,
    cInvCode        VARCHAR(60) NOT NULL,
    cFree1          VARCHAR(120),
    cFree2          VARCHAR(120),
    cFree3          VARCHAR(120),
    cFree4          VARCHAR(120),
    cFree5          VARCHAR(120),
    cFree6          VARCHAR(120),
    cFree7          VARCHAR(120),
    cFree8          VARCHAR(120),
    cFree9          VARCHAR(120),
    cFree10         VARCHAR(120),
    fInvRCost       NUMERIC(28,6),
    fMaterialCost   NUMERIC(28,6)
);

CREATE INDEX IF NOT EXISTS ix_invcheckfree_code ON InvCheckFree (cInvCode);

CREATE TABLE IF NOT EXISTS SaleType (
    cSTCode  VARCHAR(20) NOT NULL PRIMARY KEY,
    cSTName  VARCHAR(60),
    cRdCode  VARCHAR(20)
);

CREATE TABLE IF NOT EXISTS VouchType (
    cVouchType  VARCHAR(10) NOT NULL PRIMARY KEY,
    cVouchName  VARCHAR(60)
);

-- Enumerated names per locale (Qv.VchType, Qv.Bustype, Qv.ValueStyle).
CREATE TABLE IF NOT EXISTS Vx_Enum (
    EnumType  VARCHAR(60) NOT NULL,
    EnumCode  VARCHAR(30) NOT NULL,
    LocaleId  VARCHAR(10) NOT NULL,
    EnumName  VARCHAR(120),
    PRIMARY KEY (EnumType, EnumCode, LocaleId)
);

-- Digest texts of ledger vouchers per make type and module.
CREATE TABLE IF NOT EXISTS Vx_VouchersDigestDefine (
    AutoID       {{IDENTITY}},
    cMakeType    VARCHAR(60),
    cSubID       VARCHAR(10),
    cField       VARCHAR(60),
    cFieldValue  VARCHAR(255),
    LocaleId     VARCHAR(10)
);

CREATE INDEX IF NOT EXISTS ix_vx_vouchersdigestdefine_key ON Vx_VouchersDigestDefine (cSubID, cMakeType);

-- Values of the user-defined items (UserDef.cID).
CREATE TABLE IF NOT EXISTS UserDefine (
    AutoID  {{IDENTITY}},
    cID     VARCHAR(20) NOT NULL,
    cValue  VARCHAR(120),
    cAlias  VARCHAR(120)
);

CREATE INDEX IF NOT EXISTS ix_userdefine_id ON UserDefine (cID, cValue);

-- Item correspondences between two item classes.
CREATE TABLE IF NOT EXISTS fitemcontrast (
    cItem_Class   VARCHAR(20) NOT NULL,
    cItemCode     VARCHAR(60) NOT NULL,
    ccItem_Class  VARCHAR(20),
    ccItemCode    VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_fitemcontrast_key ON fitemcontrast (cItem_Class, cItemCode);

-- Inventories allowed in a warehouse.
CREATE TABLE IF NOT EXISTS whinvcontrapose (
    cWhCode   VARCHAR(20) NOT NULL,
    cInvCode  VARCHAR(60) NOT NULL,
    PRIMARY KEY (cWhCode, cInvCode)
);

-- Document locks of the platform, one row per workstation and locked function.
CREATE TABLE IF NOT EXISTS LockVouch (
    cWorkStation  VARCHAR(120),
    cAuth         VARCHAR(60),
    cVouchID      VARCHAR(60),
    cUser         VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_lockvouch_station ON LockVouch (cWorkStation);

-- ---------------------------------------------------------------------------
-- General ledger
-- ---------------------------------------------------------------------------

-- Ledger voucher types.
CREATE TABLE IF NOT EXISTS dSign (
    cSign        VARCHAR(10) NOT NULL PRIMARY KEY,
    cText        VARCHAR(60),
    iAdjustFlag  INTEGER,
    i_id         INTEGER
);

-- Code-remark items of an account, in i_id order.
CREATE TABLE IF NOT EXISTS dz_coderemarkitem (
    i_id        {{IDENTITY}},
    cCode       VARCHAR(40) NOT NULL,
    RemarkItem  VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_dz_coderemarkitem_code ON dz_coderemarkitem (cCode);

-- Tables of user-arranged fields, and their fields.
CREATE TABLE IF NOT EXISTS autosettableinf (
    cTableCode   VARCHAR(60) NOT NULL,
    cTableEName  VARCHAR(60) NOT NULL,
    cTableCName  VARCHAR(120),
    PRIMARY KEY (cTableCode, cTableEName)
);

CREATE TABLE IF NOT EXISTS autosetfieldinf (
    intID          {{IDENTITY}},
    cTableCode     VARCHAR(60) NOT NULL,
    cFieldEName    VARCHAR(60) NOT NULL,
    cFieldCName    VARCHAR(120),
    cFieldType     VARCHAR(20),
    cFieldLen      INTEGER,
    cFieldDecLen   INTEGER,
    cFieldDefault  VARCHAR(120),
    isDefined      VARCHAR(10),
    isUsed         VARCHAR(10),
    cArchiveName   VARCHAR(120),
    cArchiveField  VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_autosetfieldinf_table ON autosetfieldinf (cTableCode, cFieldEName);

-- Ledger voucher lines: voucher year, period, type and number, and the line number inid.
-- iFlag 1 is a voided voucher, iBook 1 a posted one; cOutNo_Id carries the group id of the
-- module that made the voucher.
CREATE TABLE IF NOT EXISTS dz_AccVouch (
    i_id         {{IDENTITY}},
    iYear        INTEGER NOT NULL,
    iPeriod      INTEGER NOT NULL,
    cSign        VARCHAR(10) NOT NULL,
    iNo_Id       INTEGER NOT NULL,
    inid         INTEGER NOT NULL,
    dBill_Date   DATE,
    cCode        VARCHAR(40),
    cDigest      VARCHAR(255),
    md           NUMERIC(28,2),
    mc           NUMERIC(28,2),
    nd_s         NUMERIC(28,6),
    nc_s         NUMERIC(28,6),
    cOutNo_Id    VARCHAR(40),
    cOutSysName  VARCHAR(10),
    iFlag        INTEGER,
    iBook        INTEGER,
    cBook        VARCHAR(60)
);

CREATE UNIQUE INDEX IF NOT EXISTS ux_dz_accvouch_line ON dz_AccVouch (iYear, iPeriod, cSign, iNo_Id, inid);
CREATE INDEX IF NOT EXISTS ix_dz_accvouch_outno ON dz_AccVouch (cOutNo_Id);
CREATE INDEX IF NOT EXISTS ix_dz_accvouch_code ON dz_AccVouch (iYear, cCode, iPeriod);

-- Ledger balances per account and period.
CREATE TABLE IF NOT EXISTS Dz_AccSum (
    iYear      INTEGER NOT NULL,
    cCode      VARCHAR(40) NOT NULL,
    iPeriod    INTEGER NOT NULL,
    cBegind_c  VARCHAR(10),
    mb         NUMERIC(28,2),
    nb_s       NUMERIC(28,6),
    md         NUMERIC(28,2),
    mc         NUMERIC(28,2),
    nd_s       NUMERIC(28,6),
    nc_s       NUMERIC(28,6),
    PRIMARY KEY (iYear, cCode, iPeriod)
);

-- Modules of the suite.
CREATE TABLE IF NOT EXISTS Oq_SubSys (
    cSub_ID    VARCHAR(10) NOT NULL PRIMARY KEY,
    cSub_Name  VARCHAR(60)
);
