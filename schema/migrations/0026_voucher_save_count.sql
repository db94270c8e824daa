-- Every save of a ledger voucher counts on the lock row it takes: a save that finds the count one
-- above its own previous save knows that no other save came between, and numbers on from its own
-- last voucher instead of searching the period's entries.
ALTER TABLE app_locks ADD COLUMN IF NOT EXISTS taken_count BIGINT NOT NULL DEFAULT 0;
