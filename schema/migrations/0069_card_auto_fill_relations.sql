-- Custom relations of a voucher card: when the source field of a section (T head, B lines) gets
-- a value, the target field of the same section takes the value listed for it. Field names are
-- card field keys, never SQL: the card fills only fields its template shows.
CREATE TABLE IF NOT EXISTS AutoFillRelation (
    cRelationID   VARCHAR(20)  NOT NULL PRIMARY KEY,
    cCardNum      VARCHAR(30)  NOT NULL,
    cSection      VARCHAR(1)   NOT NULL CHECK (cSection IN ('T', 'B')),
    cSourceField  VARCHAR(60)  NOT NULL,
    cTargetField  VARCHAR(60)  NOT NULL,
    iOrder        INTEGER      NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_autofillrelation_card ON AutoFillRelation (cCardNum, iOrder);

-- The target value of each source value of a relation.
CREATE TABLE IF NOT EXISTS AutoFillRelationValue (
    cRelationID   VARCHAR(20)  NOT NULL REFERENCES AutoFillRelation (cRelationID) ON DELETE CASCADE,
    cSourceValue  VARCHAR(255) NOT NULL,
    cTargetValue  VARCHAR(255) NOT NULL,
    PRIMARY KEY (cRelationID, cSourceValue)
);
