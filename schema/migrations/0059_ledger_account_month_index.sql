-- The reconciliation detail of one account and month reads the costing ledger by year, month and
-- inventory account, then by difference account; the year-and-month indexes lead to every row of
-- the month and filter the account out of them, so each account column gets an index of its own.
CREATE INDEX IF NOT EXISTS ix_qvsub_year_month_invhead ON Qv_Subsidiary (iYear, iMonth, cInvHead);
CREATE INDEX IF NOT EXISTS ix_qvsub_year_month_difhead ON Qv_Subsidiary (iYear, iMonth, cDifHead);
