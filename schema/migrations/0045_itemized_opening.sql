-- The itemized opening: its copy of the ledger rows keeps every column of the ledger (the
-- ledger grew after the copy was made), and the year's opening rows of both tables and their
-- splits are found by index.
ALTER TABLE Qv_Subsidiary_QC ADD COLUMN IF NOT EXISTS CostSource INTEGER;

CREATE INDEX IF NOT EXISTS ix_qvsubqc_year_month_type ON Qv_Subsidiary_QC (iYear, iMonth, cVouType);
CREATE INDEX IF NOT EXISTS ix_qvsubqc_id ON Qv_Subsidiary_QC (ID);
CREATE INDEX IF NOT EXISTS ix_qvsubqc_inv ON Qv_Subsidiary_QC (cInvCode, iYear, cVouType);
CREATE INDEX IF NOT EXISTS ix_qvsubqcitem_sub_item ON Qv_Subsidiary_QC_Item (iSubQCID, iItemID, iItemDetailID);
CREATE INDEX IF NOT EXISTS ix_qvsubitem_sub_item ON Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID);
