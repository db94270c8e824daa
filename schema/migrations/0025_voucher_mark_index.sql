-- A voucher's detail-ledger rows are found by their mark within a year and document type when
-- the write-back marks the stock record heads. With the mark alone in the index, a database
-- without statistics takes the year-and-type index instead and reads every document of the year
-- for each voucher saved; the mark first, with year and type, serves both look-ups.
DROP INDEX IF EXISTS ix_qvsub_pzid;
CREATE INDEX IF NOT EXISTS ix_qvsub_pzid_year_type ON Qv_Subsidiary (cPZID, iYear, cVouType);
