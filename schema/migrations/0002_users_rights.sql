-- Users, their secrets, function and data rights, and the live sessions of the
-- database. Oq_user (0001) keeps the id and the display name.

-- The password is kept only as a salted PBKDF2-HMAC-SHA256 digest.
CREATE TABLE IF NOT EXISTS Oq_UserSecret (
    cUser_Id     VARCHAR(30)  NOT NULL PRIMARY KEY,
    cSalt        VARCHAR(64)  NOT NULL,
    cHash        VARCHAR(128) NOT NULL,
    iIterations  INTEGER      NOT NULL,
    dChanged     TIMESTAMP
);

-- Function rights: one row per user and function id; '*' stands for every function.
CREATE TABLE IF NOT EXISTS Oq_UserRight (
    cUser_Id    VARCHAR(30)  NOT NULL,
    cAuth_Id    VARCHAR(60)  NOT NULL,
    PRIMARY KEY (cUser_Id, cAuth_Id)
);

-- Data rights: kind 'Warehouse', 'Department', 'Inventory' or 'User', the
-- archive code (inventory code, user id) and 'R' read or 'W' write (which
-- includes read). A user without rows of a kind is not limited in it.
CREATE TABLE IF NOT EXISTS Oq_UserDataRight (
    cUser_Id    VARCHAR(30)  NOT NULL,
    cKind       VARCHAR(20)  NOT NULL,
    cCode       VARCHAR(60)  NOT NULL,
    cRight      VARCHAR(1)   NOT NULL DEFAULT 'R',
    PRIMARY KEY (cUser_Id, cKind, cCode),
    CHECK (cRight IN ('R', 'W'))
);

-- One row per open session; iSession is the session number. The station, the
-- process id and the process's start mark tell whether a session whose rows
-- remain has died (a reused process id has another start mark).
CREATE TABLE IF NOT EXISTS Oq_Session (
    iSession    {{IDENTITY}},
    cUser_Id    VARCHAR(30)  NOT NULL,
    cStation    VARCHAR(120) NOT NULL,
    iPid        BIGINT       NOT NULL,
    iPidStart   BIGINT       NOT NULL DEFAULT 0,
    cAcc_Id     VARCHAR(20)  NOT NULL,
    iYear       INTEGER      NOT NULL,
    dLogin      TIMESTAMP
);

CREATE INDEX IF NOT EXISTS ix_oq_session_station ON Oq_Session (cStation);
