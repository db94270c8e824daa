-- The reconciliation detail and the counter-account analysis read one account's ledger-voucher
-- lines of a month; the year-and-period key leads to every line of the month and filters the
-- account out of them.
CREATE INDEX IF NOT EXISTS ix_dz_accvouch_year_period_code ON dz_AccVouch (iYear, iPeriod, cCode);
-- The detail's key repair takes the first voucher line of a mark in voucher order: with the order
-- in the index it reads one entry instead of sorting every line of the mark. It serves every
-- look-up by mark, so it replaces the mark's own index.
CREATE INDEX IF NOT EXISTS ix_dz_accvouch_outno_order ON dz_AccVouch (cOutNo_Id, iYear, iPeriod, cSign, iNo_Id, inid);
DROP INDEX IF EXISTS ix_dz_accvouch_outno;
-- Whether an account serves the costing ledger as a counter account: a probe instead of reading
-- the whole ledger. Rows without a counter account are left out of it.
CREATE INDEX IF NOT EXISTS ix_qvsub_opphead ON Qv_Subsidiary (cOppHead) WHERE cOppHead IS NOT NULL;
