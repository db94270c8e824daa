-- The lines of one summary row: the itemized opening's posting looks them up by row id (lines
-- the row holds already, lines carried to the start month); the year-led index cannot serve that.
CREATE INDEX IF NOT EXISTS ix_qvsummaryitem_sum ON Qv_Summary_Item (iSumID, iItemDetailID);
