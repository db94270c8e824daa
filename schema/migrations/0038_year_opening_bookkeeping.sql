-- Year opening II: the ledger's cost source (30: a reversal that keeps the original's cost), on
-- the ledger and on its itemized opening copy (the item reports' migration made the copy and the
-- cost-item split tables), and the location of a source layer.

ALTER TABLE Qv_Subsidiary ADD COLUMN IF NOT EXISTS CostSource INTEGER;
ALTER TABLE Qv_Subsidiary_QC ADD COLUMN IF NOT EXISTS CostSource INTEGER;

-- the location of a source layer, which its valuation layer takes by the costing basis
ALTER TABLE Qv_SubsidiaryPreAss ADD COLUMN IF NOT EXISTS cWhCode VARCHAR(20);
ALTER TABLE Qv_SubsidiaryPreAss ADD COLUMN IF NOT EXISTS cDepCode VARCHAR(30);

CREATE INDEX IF NOT EXISTS ix_qvsubsidiaryqc_year ON Qv_Subsidiary_QC (iYear, cVouType, ID);

