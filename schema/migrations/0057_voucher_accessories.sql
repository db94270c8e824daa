-- The template server's attachment lists: per card and voucher code, the files a user chose
-- through the file dialog, in their order. Only the chosen names are kept; nothing is copied.
CREATE TABLE IF NOT EXISTS VoucherAccessories (
    AutoID      {{IDENTITY}},
    CardNumber  VARCHAR(30)   NOT NULL,
    cVoucherID  VARCHAR(60)   NOT NULL,
    iOrder      INTEGER       NOT NULL,
    cFileName   VARCHAR(1000) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_voucheraccessories_voucher ON VoucherAccessories (CardNumber, cVoucherID);
