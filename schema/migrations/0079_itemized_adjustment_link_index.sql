-- The lines of a voucher code by their head link: every save of an itemized adjustment gives each
-- line of every voucher its head's id. On SQLite, through this key the lines whose link is wrong
-- are found by two range look-ups per head (below and above its id), and the unlinked ones through
-- the link index, instead of reading every line of the table on every save. The key serves every
-- look-up by code alone as well, so the code's own index goes.
CREATE INDEX IF NOT EXISTS ix_justinvouchs_code_id ON JustInVouchs (cJVCode, ID);
DROP INDEX IF EXISTS ix_justinvouchs_code;
