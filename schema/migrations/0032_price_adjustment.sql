-- Price-adjustment vouchers: the head in the voucher service's layout (the rows of the older
-- layout kept, their id as both AutoID and ID), the lines, the card's views, templates, numbering
-- and extension fields.

CREATE TABLE CostJustVouch_0032 (
    AutoID         {{IDENTITY}},
    ID             INTEGER,
    cCode          VARCHAR(30)   NOT NULL,
    dCJVDate       DATE,
    cInvCode       VARCHAR(60),
    iCJVBCost      NUMERIC(28,6),
    iCJVACost      NUMERIC(28,6),
    cMemo          VARCHAR(255),
    cMaker         VARCHAR(60),
    cAccounter     VARCHAR(60),
    dAccountDate   DATE,
    VT_ID          INTEGER,
    VouchType      VARCHAR(10)   NOT NULL DEFAULT '22',
    zkts           BIGINT        NOT NULL DEFAULT 1,
    cSysBarCode    VARCHAR(80)
);
INSERT INTO CostJustVouch_0032 (AutoID, ID, cCode, dCJVDate, cMaker, VouchType)
    SELECT ID, ID, cCJVCode, dCJVDate, cMaker, '22' FROM CostJustVouch;
DROP TABLE CostJustVouch;
ALTER TABLE CostJustVouch_0032 RENAME TO CostJustVouch;
-- the identity goes on after the ids kept
{{POSTGRESQL_ONLY}} SELECT setval(pg_get_serial_sequence('costjustvouch', 'autoid'),
    COALESCE((SELECT max(AutoID) FROM CostJustVouch), 0) + 1, false);
CREATE UNIQUE INDEX IF NOT EXISTS ux_costjustvouch_code ON CostJustVouch (cCode);
CREATE INDEX IF NOT EXISTS ix_costjustvouch_id ON CostJustVouch (ID);
CREATE INDEX IF NOT EXISTS ix_costjustvouch_date ON CostJustVouch (dCJVDate);

CREATE TABLE IF NOT EXISTS CostJustVouchs (
    AutoID         {{IDENTITY}},
    ID             INTEGER       NOT NULL,
    cUnitCode      VARCHAR(20),
    cInvCode       VARCHAR(60)   NOT NULL,
    cFree1         VARCHAR(120),
    cFree2         VARCHAR(120),
    cFree3         VARCHAR(120),
    cFree4         VARCHAR(120),
    cFree5         VARCHAR(120),
    cFree6         VARCHAR(120),
    cFree7         VARCHAR(120),
    cFree8         VARCHAR(120),
    cFree9         VARCHAR(120),
    cFree10        VARCHAR(120),
    iNum           NUMERIC(28,6),
    iCJVBCost      NUMERIC(28,6),
    iCJVACost      NUMERIC(28,6),
    iPrice         NUMERIC(28,2),
    bRandom        SMALLINT      NOT NULL DEFAULT 0,
    cBVenCode      VARCHAR(30)
);
CREATE INDEX IF NOT EXISTS ix_costjustvouchs_id ON CostJustVouchs (ID, AutoID);

CREATE VIEW V_Qv_CostJustVouchT AS
    SELECT AutoID, ID, cCode, dCJVDate, cInvCode, iCJVBCost, iCJVACost, cMemo, cMaker, cAccounter,
           dAccountDate, VT_ID, VouchType, zkts, cSysBarCode
    FROM CostJustVouch;

-- Amounts before and after to two decimals, as the adjustment amount is.
CREATE VIEW V_Qv_CostJustVouchB AS
    SELECT s.AutoID, s.ID, s.cUnitCode, w.cWhName, s.cInvCode, i.cInvName, i.cInvStd, i.cInvAddCode AS cinvaddcode,
           s.cFree1, s.cFree2, s.cFree3, s.cFree4, s.cFree5, s.cFree6, s.cFree7, s.cFree8, s.cFree9, s.cFree10,
           s.iNum, s.iCJVBCost, s.iCJVACost,
           round(s.iNum * s.iCJVBCost, 2) AS iCJVBPrice,
           round(s.iNum * s.iCJVACost, 2) AS iCJVAPrice,
           s.iPrice AS iCJVPrice, s.bRandom, s.cBVenCode
    FROM CostJustVouchs s
    LEFT JOIN Warehouse w ON w.cWhCode = s.cUnitCode
    LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode;

-- The voucher cards of the generic voucher form: their views and the type they serve.
CREATE TABLE IF NOT EXISTS Vouchers_base (
    CardNumber   VARCHAR(30)   NOT NULL PRIMARY KEY,
    cCardName    VARCHAR(60),
    BTQName      VARCHAR(60),
    BWQName      VARCHAR(60),
    cDefWhere    VARCHAR(120)
);
INSERT INTO Vouchers_base (CardNumber, cCardName, BTQName, BWQName, cDefWhere)
    VALUES ('Qv51', '价格调整单', 'V_Qv_CostJustVouchT', 'V_Qv_CostJustVouchB', 'cvouchtype=''22''');

-- Templates: mode 0 entry, 1 print. The base templates are the card's defaults.
CREATE TABLE IF NOT EXISTS VoucherTemplates (
    VT_ID            INTEGER       NOT NULL PRIMARY KEY,
    VT_CardNumber    VARCHAR(30)   NOT NULL,
    VT_Name          VARCHAR(120)  NOT NULL,
    VT_TemplateMode  VARCHAR(2)    NOT NULL,
    VT_Title         VARCHAR(120),
    VT_Landscape     SMALLINT      NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS vouchertemplates_base (
    VT_ID            INTEGER       NOT NULL PRIMARY KEY,
    VT_CardNumber    VARCHAR(30)   NOT NULL,
    VT_TemplateMode  INTEGER       NOT NULL
);
-- One row per head field (section T) or line column (section B) of a template, in order.
CREATE TABLE IF NOT EXISTS VoucherTemplateItems (
    VT_ID         INTEGER       NOT NULL,
    cSection      VARCHAR(1)    NOT NULL,
    iOrder        INTEGER       NOT NULL,
    cFieldName    VARCHAR(60)   NOT NULL,
    cCaption      VARCHAR(60)   NOT NULL,
    iWidth        INTEGER       NOT NULL DEFAULT 1200,
    PRIMARY KEY (VT_ID, cSection, iOrder)
);
INSERT INTO VoucherTemplates (VT_ID, VT_CardNumber, VT_Name, VT_TemplateMode, VT_Title, VT_Landscape) VALUES
    (5101, 'Qv51', '价格调整单显示模板', '0', '价格调整单', 0),
    (5102, 'Qv51', '价格调整单打印模板', '1', '价格调整单', 1),
    (5103, 'Qv51', '价格调整单简表', '0', '价格调整单', 0);
INSERT INTO vouchertemplates_base (VT_ID, VT_CardNumber, VT_TemplateMode) VALUES (5101, 'Qv51', 0), (5102, 'Qv51', 1);
INSERT INTO VoucherTemplateItems (VT_ID, cSection, iOrder, cFieldName, cCaption, iWidth) VALUES
    (5101, 'T', 1, 'cCode', '单据号', 1500), (5101, 'T', 2, 'dCJVDate', '日期', 1200),
    (5101, 'T', 3, 'cMaker', '制单人', 1200), (5101, 'T', 4, 'cAccounter', '记账人', 1200),
    (5101, 'T', 5, 'cMemo', '备注', 3000),
    (5101, 'B', 1, 'cUnitCode', '仓库编码', 900), (5101, 'B', 2, 'cWhName', '仓库', 1200),
    (5101, 'B', 3, 'cInvCode', '存货编码', 1200), (5101, 'B', 4, 'cInvName', '存货名称', 1800),
    (5101, 'B', 5, 'cInvStd', '规格型号', 1200), (5101, 'B', 6, 'iNum', '数量', 1100),
    (5101, 'B', 7, 'iCJVBCost', '调整前单价', 1200), (5101, 'B', 8, 'iCJVACost', '调整后单价', 1200),
    (5101, 'B', 9, 'iCJVBPrice', '调整前金额', 1300), (5101, 'B', 10, 'iCJVAPrice', '调整后金额', 1300),
    (5101, 'B', 11, 'iCJVPrice', '调整金额', 1300),
    (5102, 'T', 1, 'cCode', '单据号', 1500), (5102, 'T', 2, 'dCJVDate', '日期', 1200),
    (5102, 'T', 3, 'cMaker', '制单人', 1200), (5102, 'T', 4, 'cAccounter', '记账人', 1200),
    (5102, 'B', 1, 'cWhName', '仓库', 1200), (5102, 'B', 2, 'cInvCode', '存货编码', 1200),
    (5102, 'B', 3, 'cInvName', '存货名称', 1800), (5102, 'B', 4, 'iNum', '数量', 1100),
    (5102, 'B', 5, 'iCJVBCost', '调整前单价', 1200), (5102, 'B', 6, 'iCJVACost', '调整后单价', 1200),
    (5102, 'B', 7, 'iCJVPrice', '调整金额', 1300),
    (5103, 'T', 1, 'cCode', '单据号', 1500), (5103, 'T', 2, 'dCJVDate', '日期', 1200),
    (5103, 'B', 1, 'cInvCode', '存货编码', 1200), (5103, 'B', 2, 'cInvName', '存货名称', 1800),
    (5103, 'B', 3, 'iCJVPrice', '调整金额', 1300);

-- Numbering: the rule of a card as XML, and the last number taken per card and prefix.
CREATE TABLE IF NOT EXISTS VoucherNumberRule (
    CardNumber   VARCHAR(30)   NOT NULL PRIMARY KEY,
    cRuleXml     VARCHAR(4000) NOT NULL
);
CREATE TABLE IF NOT EXISTS VoucherNumberCounter (
    CardNumber   VARCHAR(30)   NOT NULL,
    cPrefix      VARCHAR(120)  NOT NULL,
    iLast        INTEGER       NOT NULL,
    PRIMARY KEY (CardNumber, cPrefix)
);
INSERT INTO VoucherNumberRule (CardNumber, cRuleXml)
    VALUES ('Qv51', '<单据编号 种子="" 流水号长度="10"><前缀 对象名称="手工输入" 源表字段名="" 种子=""/></单据编号>');

-- Extension fields of a card: columns of an extension table joined on the voucher's ID.
CREATE TABLE IF NOT EXISTS VoucherExtendFields (
    cModule      VARCHAR(10)   NOT NULL,
    CardNumber   VARCHAR(30)   NOT NULL,
    cKind        VARCHAR(1)    NOT NULL,
    cFieldName   VARCHAR(60)   NOT NULL,
    cTable       VARCHAR(60)   NOT NULL,
    iOrder       INTEGER       NOT NULL DEFAULT 0,
    PRIMARY KEY (cModule, CardNumber, cKind, cFieldName)
);

-- Planned and retail prices live in InvCheckFree alone: InvCheckFreeQv870 becomes its view, so
-- what a price adjustment writes is seen at once by every reader.
{{SQLITE_ONLY}} INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7,
        cFree8, cFree9, cFree10, fInvRCost)
    SELECT lower(hex(randomblob(16))), cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9,
           cFree10, fInvRCost FROM InvCheckFreeQv870;
{{POSTGRESQL_ONLY}} INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7,
        cFree8, cFree9, cFree10, fInvRCost)
    SELECT CAST(gen_random_uuid() AS VARCHAR(36)), cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8,
           cFree9, cFree10, fInvRCost FROM InvCheckFreeQv870;
DROP TABLE InvCheckFreeQv870;
CREATE VIEW InvCheckFreeQv870 AS
    SELECT cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, fInvRCost
    FROM InvCheckFree;
-- Rows written through the view land in InvCheckFree with a key of their own.
{{POSTGRESQL_ONLY}} ALTER TABLE InvCheckFree ALTER COLUMN InvChkFreeGuid SET DEFAULT CAST(gen_random_uuid() AS VARCHAR(36));
{{SQLITE_ONLY}} CREATE TRIGGER tr_invcheckfreeqv870_insert INSTEAD OF INSERT ON InvCheckFreeQv870 BEGIN INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, fInvRCost) VALUES (lower(hex(randomblob(16))), NEW.cInvCode, NEW.cFree1, NEW.cFree2, NEW.cFree3, NEW.cFree4, NEW.cFree5, NEW.cFree6, NEW.cFree7, NEW.cFree8, NEW.cFree9, NEW.cFree10, NEW.fInvRCost); END;
{{SQLITE_ONLY}} CREATE TRIGGER tr_invcheckfreeqv870_delete INSTEAD OF DELETE ON InvCheckFreeQv870 BEGIN DELETE FROM InvCheckFree WHERE cInvCode = OLD.cInvCode AND COALESCE(cFree1, '') = COALESCE(OLD.cFree1, '') AND COALESCE(cFree2, '') = COALESCE(OLD.cFree2, '') AND COALESCE(cFree3, '') = COALESCE(OLD.cFree3, '') AND COALESCE(cFree4, '') = COALESCE(OLD.cFree4, '') AND COALESCE(cFree5, '') = COALESCE(OLD.cFree5, '') AND COALESCE(cFree6, '') = COALESCE(OLD.cFree6, '') AND COALESCE(cFree7, '') = COALESCE(OLD.cFree7, '') AND COALESCE(cFree8, '') = COALESCE(OLD.cFree8, '') AND COALESCE(cFree9, '') = COALESCE(OLD.cFree9, '') AND COALESCE(cFree10, '') = COALESCE(OLD.cFree10, ''); END;
