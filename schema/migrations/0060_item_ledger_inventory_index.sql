-- The detail ledger reads one inventory's rows of a year; without this the year's index is taken
-- and every row of the year is read.
CREATE INDEX IF NOT EXISTS ix_qvsub_inv_year ON Qv_Subsidiary (cInvCode, iYear, iMonth);
