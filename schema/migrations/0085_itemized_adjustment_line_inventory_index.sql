-- No reader finds adjustment lines by inventory alone: they are read by code, by key or by link,
-- and an inventory's lines are reached from the voucher's code. The index only cost writes: a
-- voucher's lines go to as many places in it as they have inventories, so each save's commit
-- wrote a page of it per line, more pages as the table grew.
DROP INDEX IF EXISTS ix_justinvouchs_inv;
