-- The costing work area's sources: the summary's absolute and manual columns and its batch
-- under the name every reader uses, the summary's cost-item split, the period-end scope lists,
-- the voucher-number history and the cost-item mapping.

ALTER TABLE Qv_Summary RENAME COLUMN cBatch TO cBatchQv;
ALTER TABLE Qv_Summary ADD COLUMN IF NOT EXISTS iAbsINum NUMERIC(28,6);
ALTER TABLE Qv_Summary ADD COLUMN IF NOT EXISTS iAbsONum NUMERIC(28,6);
ALTER TABLE Qv_Summary ADD COLUMN IF NOT EXISTS iAbsIMoney NUMERIC(28,2);
ALTER TABLE Qv_Summary ADD COLUMN IF NOT EXISTS iAbsOMoney NUMERIC(28,2);
ALTER TABLE Qv_Summary ADD COLUMN IF NOT EXISTS iAbsNum NUMERIC(28,6);
ALTER TABLE Qv_Summary ADD COLUMN IF NOT EXISTS iAbsMoney NUMERIC(28,2);
ALTER TABLE Qv_Summary ADD COLUMN IF NOT EXISTS bManual SMALLINT;
ALTER TABLE Qv_Summary ADD COLUMN IF NOT EXISTS iTrans INTEGER;

-- The cost-item split of a summary row (iSumID), per item detail and item.
CREATE TABLE IF NOT EXISTS Qv_Summary_Item (
    AutoID          {{IDENTITY}},
    iSumID          INTEGER      NOT NULL,
    iItemDetailID   INTEGER,
    iItemID         INTEGER,
    iYear           INTEGER      NOT NULL,
    iMonth          INTEGER      NOT NULL,
    iINum           NUMERIC(28,6),
    iONum           NUMERIC(28,6),
    iNum            NUMERIC(28,6),
    iIMoney         NUMERIC(28,2),
    iOMoney         NUMERIC(28,2),
    iMoney          NUMERIC(28,2),
    iUnitPrice      NUMERIC(28,6),
    iUnitQuantity   NUMERIC(28,10)
);

CREATE INDEX IF NOT EXISTS ix_qvsummaryitem_year ON Qv_Summary_Item (iYear, iSumID);

-- What the current period-end processing covers: inventories, and warehouses or departments.
CREATE TABLE IF NOT EXISTS Qv_PerdealInventory (
    AutoID          {{IDENTITY}},
    cInvCode        VARCHAR(60)
);

CREATE TABLE IF NOT EXISTS Qv_PerDealWhDep (
    AutoID          {{IDENTITY}},
    cWhDepCode      VARCHAR(30)
);

-- The platform's voucher-number history.
CREATE TABLE IF NOT EXISTS VoucherHistory (
    AutoID          {{IDENTITY}},
    CardNumber      VARCHAR(30)
);

-- Cost items of the cost-accounting module, and the mapping of inventories and free items to
-- item details, with the reference cost and quantity the mapping supplies.
CREATE TABLE IF NOT EXISTS Kj_FxDef (
    iFxID           INTEGER      NOT NULL PRIMARY KEY,
    cFxCode         VARCHAR(30),
    cFxName         VARCHAR(60),
    iFxDefault      SMALLINT     NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS Kj_FxMapExpDID (
    iFxDID          INTEGER      NOT NULL PRIMARY KEY,
    iFxID           INTEGER      NOT NULL,
    cInvCode        VARCHAR(60)  NOT NULL,
    cAmoID          VARCHAR(30),
    cAmoType        VARCHAR(30),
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
    bCalQua         SMALLINT     NOT NULL DEFAULT 0,
    iSpecial        SMALLINT     NOT NULL DEFAULT 0,
    bInvaild        SMALLINT     NOT NULL DEFAULT 0,
    fRCost          NUMERIC(38,10),
    fRQuantity      NUMERIC(38,10)
);

CREATE INDEX IF NOT EXISTS ix_kjfxmapexpdid_inv ON Kj_FxMapExpDID (cInvCode);
