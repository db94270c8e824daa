-- The voucher workbench: its generation locks, the digest set-up, and the host's list of
-- function ids that several sessions may hold at once.

-- One row per dimension of one chosen document type of one workbench session.
CREATE TABLE IF NOT EXISTS Qv_PzMutex (
    AutoID         {{IDENTITY}},
    cComputerName  VARCHAR(160) NOT NULL,
    cPersonName    VARCHAR(60)  NOT NULL,
    iMutexGroup    INTEGER,
    cMutexType     VARCHAR(20),
    cMutexValue    VARCHAR(2000),
    tMutexTime     VARCHAR(20),
    bMutexResule   SMALLINT     NOT NULL DEFAULT 0,
    cStation       VARCHAR(120)
);

CREATE INDEX IF NOT EXISTS ix_qv_pzmutex_session ON Qv_PzMutex (cComputerName, cPersonName);

-- Digest elements per document kind, in digest order: what the digest set-up keeps.
CREATE TABLE IF NOT EXISTS Qv_DigestSet (
    cModule   VARCHAR(10)  NOT NULL,
    cKind     VARCHAR(10)  NOT NULL,
    iOrder    INTEGER      NOT NULL,
    cField    VARCHAR(60)  NOT NULL,
    PRIMARY KEY (cModule, cKind, iOrder)
);

-- Function ids that each session registers for itself: another session's registration
-- does not refuse them (every other id stays exclusive).
CREATE TABLE IF NOT EXISTS Oq_SharedTaskId (
    cAuth_Id  VARCHAR(60)  NOT NULL PRIMARY KEY
);

CREATE TABLE IF NOT EXISTS Oq_SharedTask (
    cAuth_Id    VARCHAR(60)  NOT NULL,
    cUser_Id    VARCHAR(30)  NOT NULL,
    cStation    VARCHAR(120),
    cAcc_Id     VARCHAR(20)  NOT NULL,
    iYear       INTEGER      NOT NULL,
    iSession    INTEGER      NOT NULL,
    dLogin      TIMESTAMP,
    PRIMARY KEY (cAcc_Id, iYear, cAuth_Id, iSession)
);

INSERT INTO Oq_SharedTaskId (cAuth_Id) VALUES ('QvSCPZ');

INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '01', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '01', 2, 'cVouCode');
