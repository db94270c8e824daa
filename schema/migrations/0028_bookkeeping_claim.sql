-- Claims on work tables that every session shares by name (those of the opening bookkeeping):
-- the run that fills them claims them first, committed before its own transaction, so that a
-- second session finds who holds them instead of working on the same rows. A claim whose
-- session has ended is stale and the next claimer clears it.
CREATE TABLE IF NOT EXISTS Qv_WorkClaim (
    cName       VARCHAR(60)   NOT NULL PRIMARY KEY,
    iSession    INTEGER       NOT NULL,
    dTaken      TIMESTAMP
);
