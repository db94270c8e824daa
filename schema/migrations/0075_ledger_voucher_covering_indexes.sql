-- The counter-account analysis reads one account's costing marks of a month, then every line of
-- those marks. With the figures it reads in the two keys it reads index entries only, not one
-- scattered table page per line: on SQLite a report's run connection starts with an empty page
-- cache whenever another connection has written since (the host drops each result table), so
-- each such page is a read from the file.
-- The month's key keeps its leading columns, so every other look-up by it is served as before.
CREATE INDEX IF NOT EXISTS ix_dz_accvouch_month_code_marks ON dz_AccVouch (iYear, iPeriod, cCode, cOutSysName, iFlag, cOutNo_Id, md, mc);
DROP INDEX IF EXISTS ix_dz_accvouch_year_period_code;
-- The mark's key keeps its voucher order first (the detail's key repair takes the first entry).
CREATE INDEX IF NOT EXISTS ix_dz_accvouch_outno_lines ON dz_AccVouch (cOutNo_Id, iYear, iPeriod, cSign, iNo_Id, inid, cCode, md, mc, nd_s, nc_s);
DROP INDEX IF EXISTS ix_dz_accvouch_outno_order;
