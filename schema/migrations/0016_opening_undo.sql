-- Tables the undo of the opening posting reads: price-adjustment vouchers (later business) and
-- the specific-identification ledger (the history's high-water mark).
CREATE TABLE IF NOT EXISTS CostJustVouch (
    ID             {{IDENTITY}},
    cCJVCode       VARCHAR(30) NOT NULL,
    dCJVDate       DATE,
    cWhCode        VARCHAR(20),
    cMaker         VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_costjustvouch_date ON CostJustVouch (dCJVDate);

CREATE TABLE IF NOT EXISTS Qv_Individual (
    AutoID         {{IDENTITY}},
    iYear          INTEGER,
    cInvCode       VARCHAR(60),
    ValueID        INTEGER,
    SubID          INTEGER
);

CREATE INDEX IF NOT EXISTS ix_qvsub_year_month_type ON Qv_Subsidiary (iYear, iMonth, cVouType);
CREATE INDEX IF NOT EXISTS ix_qvvaluationass_keep ON Qv_Valuationass (dIKeepDate);

-- Columns the current-stock rebuild reads from the sales documents.
ALTER TABLE SaleBillVouchs ADD COLUMN IF NOT EXISTS cWhCode VARCHAR(20);
ALTER TABLE SaleBillVouchs ADD COLUMN IF NOT EXISTS cFree1 VARCHAR(120);
ALTER TABLE SaleBillVouchs ADD COLUMN IF NOT EXISTS cFree2 VARCHAR(120);
ALTER TABLE SaleBillVouchs ADD COLUMN IF NOT EXISTS iNum NUMERIC(28,6);
ALTER TABLE EnDispatchs ADD COLUMN IF NOT EXISTS cWhCode VARCHAR(20);
ALTER TABLE EnDispatchs ADD COLUMN IF NOT EXISTS cFree1 VARCHAR(120);
ALTER TABLE EnDispatchs ADD COLUMN IF NOT EXISTS cFree2 VARCHAR(120);
ALTER TABLE EnDispatchs ADD COLUMN IF NOT EXISTS iQuantity NUMERIC(28,6);
ALTER TABLE EnDispatchs ADD COLUMN IF NOT EXISTS iNum NUMERIC(28,6);
