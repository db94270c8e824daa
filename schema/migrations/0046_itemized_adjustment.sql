-- Itemized adjustment vouchers (type 21, business type 分项调整): the item split of each line, the
-- views the voucher window loads from (lower-case names for the columns it writes back) and the
-- voucher type. The views show only this kind of adjustment voucher: the tables hold others too.

CREATE TABLE IF NOT EXISTS Qv_JustInvouchs_Item (
    AutoID          {{IDENTITY}},
    iJustAutoID     INTEGER       NOT NULL,
    iItemDetailID   INTEGER,
    iItemID         INTEGER,
    iPrice          NUMERIC(28,2),
    iquantity       NUMERIC(28,6),
    dJVDate         DATE,
    dnmaketime      DATE,
    dModifiedDate   DATE,
    dModifiedTime   TIMESTAMP,
    cDefine4        DATE,
    cDefine6        DATE
);
CREATE INDEX IF NOT EXISTS ix_qvjustinvouchsitem_line ON Qv_JustInvouchs_Item (iJustAutoID);

INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('21', '出库调整单') ON CONFLICT (cVouchType) DO NOTHING;

DROP VIEW IF EXISTS Qv_V_justinvouchAdjust;
CREATE VIEW Qv_V_justinvouchAdjust AS
    SELECT j.ID AS id, j.cbustype AS cbustype, j.cJVCode AS cjvcode, j.cVouchType AS cvouchtype, j.dJVDate AS djvdate,
           j.cWhCode AS cwhcode, w.cWhName AS cwhname, j.cUnitCode AS cunitcode, j.cDepCode AS cdepcode, d.cDepName AS cdepname,
           j.cPersonCode AS cpersoncode, p.cPersonName AS cpersonname, j.cRdCode AS crdcode, r.cRdName AS crdname,
           j.cHandler AS chandler, j.cJVMemo AS cjvmemo, j.cJVDefine1 AS cjvdefine1, j.cJVDefine2 AS cjvdefine2,
           j.cJVDefine3 AS cjvdefine3, j.cAccounter AS caccounter, j.cMaker AS cmaker,
           j.cDefine1 AS cdefine1, j.cDefine2 AS cdefine2, j.cDefine3 AS cdefine3, j.cDefine4 AS cdefine4,
           j.cDefine5 AS cdefine5, j.cDefine6 AS cdefine6, j.cDefine7 AS cdefine7, j.cDefine8 AS cdefine8,
           j.cDefine9 AS cdefine9, j.cDefine10 AS cdefine10, j.cDefine11 AS cdefine11, j.cDefine12 AS cdefine12,
           j.cDefine13 AS cdefine13, j.cDefine14 AS cdefine14, j.cDefine15 AS cdefine15, j.cDefine16 AS cdefine16,
           j.cAuto AS cauto, j.cSysBarCode AS csysbarcode, j.iPrintCount AS iprintcount, j.iJustAss AS ijustass,
           j.bPZ AS bpz, j.iJustOut AS ijustout, j.bRdFlag AS brdflag, j.iNetLock AS inetlock,
           j.VT_ID AS vt_id, j.VT_ID2 AS vt_id2, j.cModifier AS cmodifier, j.dModifiedDate AS dmodifieddate,
           j.dModifiedTime AS dmodifiedtime, j.dnmaketime AS dnmaketime, j.zkts AS zkts
    FROM JustInVouch j
    LEFT JOIN Warehouse w ON w.cWhCode = j.cWhCode
    LEFT JOIN Department d ON d.cDepCode = j.cDepCode
    LEFT JOIN Person p ON p.cPersonCode = j.cPersonCode
    LEFT JOIN Rd_Style r ON r.cRdCode = j.cRdCode
    WHERE j.cVouchType = '21' AND j.cBusType = '分项调整';

DROP VIEW IF EXISTS Qv_V_justinvouchsAdjust;
CREATE VIEW Qv_V_justinvouchsAdjust AS
    SELECT s.AutoID AS autoid, s.ID AS id, s.cJVCode AS cjvcode, s.cInvCode AS cinvcode, i.cInvName AS cinvname,
           i.cInvStd AS cinvstd, i.cInvAddCode AS cinvaddcode, s.iJVPrice AS ijvprice, s.cbAccounter AS cbaccounter,
           s.dKeepDate AS dkeepdate, s.bCosting AS bcosting, s.cSRcVoutype AS csrcvoutype, s.cmocode AS cmocode,
           s.imoseq AS imoseq, s.iopseq AS iopseq, s.copdesc AS copdesc, s.cmworkcentercode AS cmworkcentercode,
           s.cMoLotCode AS cmolotcode, s.cCorCode AS ccorcode, s.CorID AS corid, s.cJVBatch AS cjvbatch,
           s.cObjCode AS cobjcode, s.cBVencode AS cbvencode, s.cInVouchCode AS cinvouchcode, s.iJustInsId AS ijustinsid,
           s.iMassDate AS imassdate, s.dMadeDate AS dmadedate,
           s.cFree1 AS cfree1, s.cFree2 AS cfree2, s.cFree3 AS cfree3, s.cFree4 AS cfree4, s.cFree5 AS cfree5,
           s.cFree6 AS cfree6, s.cFree7 AS cfree7, s.cFree8 AS cfree8, s.cFree9 AS cfree9, s.cFree10 AS cfree10,
           s.cDefine22 AS cdefine22, s.cDefine23 AS cdefine23, s.cDefine24 AS cdefine24, s.cDefine25 AS cdefine25,
           s.cDefine26 AS cdefine26, s.cDefine27 AS cdefine27, s.cDefine28 AS cdefine28, s.cDefine29 AS cdefine29,
           s.cDefine30 AS cdefine30, s.cDefine31 AS cdefine31, s.cDefine32 AS cdefine32, s.cDefine33 AS cdefine33,
           s.cDefine34 AS cdefine34, s.cDefine35 AS cdefine35, s.cDefine36 AS cdefine36, s.cDefine37 AS cdefine37,
           s.cItem_class AS citem_class, s.cItemCode AS citemcode, s.cName AS cname, s.cItemCName AS citemcname
    FROM JustInVouchs s
    JOIN JustInVouch j ON j.cJVCode = s.cJVCode AND j.cVouchType = '21' AND j.cBusType = '分项调整'
    LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode;

DROP VIEW IF EXISTS Qv_V_justinvouchsAdjust_ForPrint;
CREATE VIEW Qv_V_justinvouchsAdjust_ForPrint AS
    SELECT v.*, j.djvdate AS djvdate, j.cwhname AS cwhname, j.cdepname AS cdepname, j.cmaker AS cmaker
    FROM Qv_V_justinvouchsAdjust v JOIN Qv_V_justinvouchAdjust j ON j.cjvcode = v.cjvcode;

DROP VIEW IF EXISTS Qv_V_JustInvouchs_Item;
CREATE VIEW Qv_V_JustInvouchs_Item AS
    SELECT t.AutoID AS autoid, t.iJustAutoID AS ijustautoid, t.iItemID AS iitemid, f.cFxCode AS cfxcode,
           f.cFxName AS cfxname, t.iItemDetailID AS iitemdetailid, t.iPrice AS iprice, t.iquantity AS iquantity,
           t.dJVDate AS djvdate, t.dnmaketime AS dnmaketime, t.dModifiedDate AS dmodifieddate,
           t.dModifiedTime AS dmodifiedtime, t.cDefine4 AS cdefine4, t.cDefine6 AS cdefine6
    FROM Qv_JustInvouchs_Item t
    JOIN JustInVouchs s ON s.AutoID = t.iJustAutoID
    JOIN JustInVouch j ON j.cJVCode = s.cJVCode AND j.cVouchType = '21' AND j.cBusType = '分项调整'
    LEFT JOIN Kj_FxDef f ON f.iFxID = t.iItemID;

-- The voucher's two cards: Qv52 the head and its lines, Qv53 the cost-item split of a line; each
-- with an entry template (its base) and a print template.
INSERT INTO Vouchers_base (CardNumber, cCardName, BTQName, BWQName, cDefWhere) VALUES
    ('Qv52', '分项调整单', 'Qv_V_justinvouchAdjust', 'Qv_V_justinvouchsAdjust', 'cvouchtype=''21'''),
    ('Qv53', '分项调整单分项', 'Qv_V_justinvouchAdjust', 'Qv_V_JustInvouchs_Item', 'cvouchtype=''21''');
INSERT INTO VoucherTemplates (VT_ID, VT_CardNumber, VT_Name, VT_TemplateMode, VT_Title, VT_Landscape) VALUES
    (5201, 'Qv52', '分项调整单显示模板', '0', '分项调整单', 0),
    (5202, 'Qv52', '分项调整单打印模板', '1', '分项调整单', 1),
    (5301, 'Qv53', '分项调整单分项显示模板', '0', '分项', 0),
    (5302, 'Qv53', '分项调整单分项打印模板', '1', '分项', 0);
INSERT INTO vouchertemplates_base (VT_ID, VT_CardNumber, VT_TemplateMode) VALUES
    (5201, 'Qv52', 0), (5202, 'Qv52', 1), (5301, 'Qv53', 0), (5302, 'Qv53', 1);
INSERT INTO VoucherTemplateItems (VT_ID, cSection, iOrder, cFieldName, cCaption, iWidth) VALUES
    (5201, 'T', 1, 'cjvcode', '单据号', 1500), (5201, 'T', 2, 'djvdate', '日期', 1200),
    (5201, 'T', 3, 'cwhname', '仓库', 1200), (5201, 'T', 4, 'cdepname', '部门', 1200),
    (5201, 'T', 5, 'cmaker', '制单人', 1200), (5201, 'T', 6, 'cjvmemo', '备注', 3000),
    (5201, 'B', 1, 'cinvcode', '存货编码', 1200), (5201, 'B', 2, 'cinvname', '存货名称', 1800),
    (5201, 'B', 3, 'cinvstd', '规格型号', 1200), (5201, 'B', 4, 'cjvbatch', '批号', 1000),
    (5201, 'B', 5, 'ijvprice', '金额', 1300), (5201, 'B', 6, 'cbaccounter', '记账人', 1000),
    (5202, 'T', 1, 'cjvcode', '单据号', 1500), (5202, 'T', 2, 'djvdate', '日期', 1200),
    (5202, 'T', 3, 'cwhname', '仓库', 1200), (5202, 'T', 4, 'cmaker', '制单人', 1200),
    (5202, 'B', 1, 'cinvcode', '存货编码', 1200), (5202, 'B', 2, 'cinvname', '存货名称', 1800),
    (5202, 'B', 3, 'ijvprice', '金额', 1300),
    (5301, 'B', 1, 'cfxcode', '分项编码', 1000), (5301, 'B', 2, 'cfxname', '分项名称', 1500),
    (5301, 'B', 3, 'iitemdetailid', '明细', 900), (5301, 'B', 4, 'iquantity', '数量', 1100),
    (5301, 'B', 5, 'iprice', '金额', 1300),
    (5302, 'B', 1, 'cfxname', '分项名称', 1500), (5302, 'B', 2, 'iquantity', '数量', 1100),
    (5302, 'B', 3, 'iprice', '金额', 1300);
