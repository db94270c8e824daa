-- The latest posting date of the ledger, which every price adjustment's save and import asks for
-- before it adds a voucher: read from the end of this key instead of from every row of the
-- ledger. Only posted rows carry a date, so the rows written unposted cost the key nothing.
CREATE INDEX IF NOT EXISTS ix_qvsub_keepdate ON Qv_Subsidiary (dKeepDate) WHERE dKeepDate IS NOT NULL;
