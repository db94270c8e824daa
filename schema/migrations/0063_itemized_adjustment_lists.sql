-- Lists the itemized adjustment card opens from its cells: common memo texts and the batches an
-- inventory is kept in.

-- Common memo texts a clerk picks instead of typing.
CREATE TABLE IF NOT EXISTS Dz_bDigest (
    cID    VARCHAR(20)  NOT NULL PRIMARY KEY,
    cText  VARCHAR(255) NOT NULL
);

-- The batches of each inventory the itemized summary holds.
CREATE VIEW V_Qv_BatchRef AS
SELECT DISTINCT cInvCode AS cinvcode, cBatchQv AS cbatch
FROM Qv_Summary
WHERE cBatchQv IS NOT NULL AND cBatchQv <> '';

-- The entry layout shows what the lines are checked and picked by: a user-defined head field,
-- the first free item, the project, the manufacturing order and a user-defined line field.
INSERT INTO VoucherTemplateItems (VT_ID, cSection, iOrder, cFieldName, cCaption, iWidth) VALUES
    (5201, 'T', 7, 'cdefine1', '自定义项1', 1200),
    (5201, 'B', 7, 'cfree1', '自由项1', 1000), (5201, 'B', 8, 'citem_class', '项目大类', 900),
    (5201, 'B', 9, 'citemcname', '大类名称', 1200), (5201, 'B', 10, 'citemcode', '项目编码', 1000),
    (5201, 'B', 11, 'cname', '项目名称', 1200), (5201, 'B', 12, 'cmocode', '生产订单', 1000),
    (5201, 'B', 13, 'cdefine22', '表体自定义项1', 1200);
