-- Depreciation-reserve documents as the import saves them: their print count and template.
ALTER TABLE Qv_DecReady ADD COLUMN IF NOT EXISTS iPrintCount INTEGER;
ALTER TABLE Qv_DecReady ADD COLUMN IF NOT EXISTS VT_ID INTEGER;

-- The card and default template of the depreciation-reserve document (voucher type 48).
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('48', '跌价准备单') ON CONFLICT (cVouchType) DO NOTHING;
INSERT INTO Vouchers_base (CardNumber, cCardName, BTQName, BWQName, cDefWhere)
    VALUES ('Qv48', '跌价准备单', 'Qv_DecReady', 'Qv_DecReadys', 'cvouchtype=''48''');
INSERT INTO VoucherTemplates (VT_ID, VT_CardNumber, VT_Name, VT_TemplateMode, VT_Title, VT_Landscape) VALUES
    (4801, 'Qv48', '跌价准备单显示模板', '0', '跌价准备单', 0);
INSERT INTO vouchertemplates_base (VT_ID, VT_CardNumber, VT_TemplateMode) VALUES (4801, 'Qv48', 0);

-- The inventories made in-house: the semi-finished and finished products.
CREATE VIEW v_CO_BOMList AS SELECT cInvCode, cInvName FROM Inventory WHERE bSelf = 1;

-- A row version on the stock heads, raised by each update as the other vouchers' zkts is.
ALTER TABLE RdRecord01 ADD COLUMN IF NOT EXISTS zkts BIGINT NOT NULL DEFAULT 1;
ALTER TABLE RdRecord08 ADD COLUMN IF NOT EXISTS zkts BIGINT NOT NULL DEFAULT 1;
ALTER TABLE RdRecord09 ADD COLUMN IF NOT EXISTS zkts BIGINT NOT NULL DEFAULT 1;
ALTER TABLE RdRecord10 ADD COLUMN IF NOT EXISTS zkts BIGINT NOT NULL DEFAULT 1;
ALTER TABLE RdRecord11 ADD COLUMN IF NOT EXISTS zkts BIGINT NOT NULL DEFAULT 1;
ALTER TABLE RdRecord32 ADD COLUMN IF NOT EXISTS zkts BIGINT NOT NULL DEFAULT 1;
ALTER TABLE RdRecord34 ADD COLUMN IF NOT EXISTS zkts BIGINT NOT NULL DEFAULT 1;

-- The stock documents of the seven per-type tables as one head and one line view; ids repeat
-- across the tables, so each line carries its head's voucher type.
-- (the seven tables share one column order)
CREATE VIEW rdrecord AS
SELECT * FROM RdRecord01
UNION ALL SELECT * FROM RdRecord08
UNION ALL SELECT * FROM RdRecord09
UNION ALL SELECT * FROM RdRecord10
UNION ALL SELECT * FROM RdRecord11
UNION ALL SELECT * FROM RdRecord32
UNION ALL SELECT * FROM RdRecord34;

CREATE VIEW rdrecords AS
SELECT L.*, H.cVouchType FROM RdRecords01 L JOIN RdRecord01 H ON H.ID = L.ID
UNION ALL SELECT L.*, H.cVouchType FROM RdRecords08 L JOIN RdRecord08 H ON H.ID = L.ID
UNION ALL SELECT L.*, H.cVouchType FROM RdRecords09 L JOIN RdRecord09 H ON H.ID = L.ID
UNION ALL SELECT L.*, H.cVouchType FROM RdRecords10 L JOIN RdRecord10 H ON H.ID = L.ID
UNION ALL SELECT L.*, H.cVouchType FROM RdRecords11 L JOIN RdRecord11 H ON H.ID = L.ID
UNION ALL SELECT L.*, H.cVouchType FROM RdRecords32 L JOIN RdRecord32 H ON H.ID = L.ID
UNION ALL SELECT L.*, H.cVouchType FROM RdRecords34 L JOIN RdRecord34 H ON H.ID = L.ID;
