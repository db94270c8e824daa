-- Year opening: the specific-identification links carry their receipt, issue, document code,
-- quantity and kind (the adjust-open's high-water mark reads them too), and the ledger gains
-- the two document columns that the carried opening rows copy from their receipts.
ALTER TABLE Qv_Individual ADD COLUMN IF NOT EXISTS cInID INTEGER;
ALTER TABLE Qv_Individual ADD COLUMN IF NOT EXISTS cOutId INTEGER;
ALTER TABLE Qv_Individual ADD COLUMN IF NOT EXISTS cOutVouType VARCHAR(10);
ALTER TABLE Qv_Individual ADD COLUMN IF NOT EXISTS cVouchCode VARCHAR(30);
ALTER TABLE Qv_Individual ADD COLUMN IF NOT EXISTS cQuantity NUMERIC(28,6);
ALTER TABLE Qv_Individual ADD COLUMN IF NOT EXISTS cVouType SMALLINT;

CREATE INDEX IF NOT EXISTS ix_qvindividual_in ON Qv_Individual (cInID);
CREATE INDEX IF NOT EXISTS ix_qvindividual_out ON Qv_Individual (cOutId, cOutVouType);

ALTER TABLE Qv_Subsidiary ADD COLUMN IF NOT EXISTS cCXHDcode VARCHAR(30);
ALTER TABLE Qv_Subsidiary ADD COLUMN IF NOT EXISTS cCXFScode VARCHAR(30);
