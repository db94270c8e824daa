-- The fields that make up the digest of the vouchers of each document type, in digest order:
-- one row per chosen field, all rows of a type replaced together. Positions are kept as text
-- ("1", "2", ...); readers order them by their number.
CREATE TABLE IF NOT EXISTS Qv_MemoSet (
    cVouchType   VARCHAR(10)  NOT NULL,
    cFieldName   VARCHAR(60)  NOT NULL,
    cFieldOrder  VARCHAR(10)  NOT NULL,
    cFieldDesc   VARCHAR(200)
);

CREATE INDEX IF NOT EXISTS ix_qv_memoset_type ON Qv_MemoSet (cVouchType);
