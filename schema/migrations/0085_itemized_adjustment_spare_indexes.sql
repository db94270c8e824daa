-- Indexes that only cost each save's commit its pages.
-- No reader finds adjustment lines by inventory alone: they are read by code, by key or by link,
-- and an inventory's lines are reached from the voucher's code. A voucher's lines go to as many
-- places in the index as they have inventories, so each save's commit wrote a page of it per
-- line, more pages as the table grew.
DROP INDEX IF EXISTS ix_justinvouchs_inv;
-- The unique index on the same column serves every look-up of a head by its code.
DROP INDEX IF EXISTS ix_justinvouch_code;
