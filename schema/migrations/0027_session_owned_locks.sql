-- Voucher-generation lock rows carry the session that wrote them, so that the rows of a session
-- that died can be told from a live one's and cleared; their date is a date on both engines.

-- PostgreSQL changes the column in place (a row whose text is no date keeps no date).
{{POSTGRESQL_ONLY}} ALTER TABLE Qv_PzMutex ALTER COLUMN tMutexTime TYPE DATE
    USING CASE WHEN tMutexTime ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}' THEN CAST(substr(tMutexTime, 1, 10) AS DATE) END;
{{POSTGRESQL_ONLY}} ALTER TABLE Qv_PzMutex ADD COLUMN IF NOT EXISTS iSession INTEGER;

-- SQLite cannot change a column's type: the table is built anew with its rows and ids.
{{SQLITE_ONLY}} CREATE TABLE Qv_PzMutex_0027 (
    AutoID         {{IDENTITY}},
    cComputerName  VARCHAR(160) NOT NULL,
    cPersonName    VARCHAR(60)  NOT NULL,
    iMutexGroup    INTEGER,
    cMutexType     VARCHAR(20),
    cMutexValue    VARCHAR(2000),
    tMutexTime     DATE,
    bMutexResule   SMALLINT     NOT NULL DEFAULT 0,
    cStation       VARCHAR(120),
    iSession       INTEGER
);
{{SQLITE_ONLY}} INSERT INTO Qv_PzMutex_0027 (AutoID, cComputerName, cPersonName, iMutexGroup, cMutexType, cMutexValue,
                                             tMutexTime, bMutexResule, cStation)
    SELECT AutoID, cComputerName, cPersonName, iMutexGroup, cMutexType, cMutexValue,
           CASE WHEN tMutexTime GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' THEN substr(tMutexTime, 1, 10) END,
           bMutexResule, cStation
    FROM Qv_PzMutex;
{{SQLITE_ONLY}} DROP TABLE Qv_PzMutex;
{{SQLITE_ONLY}} ALTER TABLE Qv_PzMutex_0027 RENAME TO Qv_PzMutex;
CREATE INDEX IF NOT EXISTS ix_qv_pzmutex_session ON Qv_PzMutex (cComputerName, cPersonName);
CREATE INDEX IF NOT EXISTS ix_qv_pzmutex_station ON Qv_PzMutex (cStation, cPersonName);
CREATE INDEX IF NOT EXISTS ix_qv_pzmutex_isession ON Qv_PzMutex (iSession);

-- Tables whose rows belong to one session of Oq_Session (column iSession): the host removes them
-- with the session, at log-off or once the session is found dead. Rows without a session are
-- left to their own clearing.
CREATE TABLE IF NOT EXISTS Oq_SessionOwned (
    cTable  VARCHAR(60)  NOT NULL PRIMARY KEY
);
INSERT INTO Oq_SessionOwned (cTable) VALUES ('Qv_PzMutex');

-- The entry key of ledger vouchers was indexed twice under two names.
DROP INDEX IF EXISTS ux_dz_accvouch_entry;
