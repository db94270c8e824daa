-- The cost-accounting side's error rows, shared by all users and told apart by cFuncID; the
-- itemized opening's split and posting write theirs under "Qv_FXQC". kj_tmpresult2 collects,
-- kj_tmpresult is what the error report shows.
CREATE TABLE IF NOT EXISTS kj_tmpresult2 (
    AutoID      {{IDENTITY}},
    cFuncID     VARCHAR(30)   NOT NULL,
    errMsg      VARCHAR(1000),
    errAt       VARCHAR(100),
    errLevel    INTEGER,
    ErrParams   VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS ix_kj_tmpresult2_func ON kj_tmpresult2 (cFuncID);

CREATE TABLE IF NOT EXISTS kj_tmpresult (
    AutoID      {{IDENTITY}},
    cFuncID     VARCHAR(30)   NOT NULL,
    errMsg      VARCHAR(1000),
    errAt       VARCHAR(100),
    errLevel    INTEGER
);
CREATE INDEX IF NOT EXISTS ix_kj_tmpresult_func ON kj_tmpresult (cFuncID);

-- The cost-accounting module's current period ("YYYYMM") when it is kept apart from the
-- costing module's; without a row KjF_GetCurPeriod() gives the costing module's own.
CREATE TABLE IF NOT EXISTS Kj_CurPeriod (
    cPeriod     VARCHAR(6)    NOT NULL PRIMARY KEY
);
