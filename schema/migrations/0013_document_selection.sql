-- Voucher-generation locks: per open workbench session, the document types, business types and
-- warehouses it selects documents for. One row per dimension of one chosen type; "*" stands for
-- every value, a warehouse row may hold several codes joined by commas.
CREATE TABLE IF NOT EXISTS Qv_PzMutex (
    AutoID         {{IDENTITY}},
    cComputerName  VARCHAR(160) NOT NULL,
    cPersonName    VARCHAR(60)  NOT NULL,
    iMutexGroup    INTEGER      NOT NULL,
    cMutexType     VARCHAR(20)  NOT NULL,
    cMutexValue    VARCHAR(2000),
    tMutexTime     DATE,
    bMutexResule   SMALLINT     NOT NULL DEFAULT 0,
    cStation       VARCHAR(120)
);

CREATE INDEX IF NOT EXISTS ix_qv_pzmutex_session ON Qv_PzMutex (cComputerName, cPersonName);
CREATE INDEX IF NOT EXISTS ix_qv_pzmutex_station ON Qv_PzMutex (cStation, cPersonName);
