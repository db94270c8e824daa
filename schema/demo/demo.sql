-- Demo account 001: a small machinery maker with stores for every
-- valuation method. Applied once, to an empty account, after the base
-- schema and the option seed. Periods, month-end rows and yearly options
-- are written by init-db.

INSERT INTO Oq_Account (cAcc_Id, cAcc_Name, cUnitName) VALUES ('001', '演示账套', '华东精工机械有限公司');

-- ---------------------------------------------------------------------------
-- Chart of accounts
-- ---------------------------------------------------------------------------

INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1001', '库存现金', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1002', '银行存款', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, bCus) VALUES ({{YEAR}}, '1122', '应收账款', 1, 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1401', '材料采购', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1402', '在途物资', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1403', '原材料', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '140301', '原料及主要材料', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '140302', '辅助材料', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1404', '材料成本差异', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '140401', '原材料成本差异', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '140402', '周转材料成本差异', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1405', '库存商品', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '140501', '产成品', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '140502', '外购商品', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1406', '发出商品', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '140601', '分期收款发出商品', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '140602', '委托代销发出商品', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '1407', '商品进销差价', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '1408', '委托加工物资', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1411', '周转材料', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '141101', '包装物', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther) VALUES ({{YEAR}}, '141102', '低值易耗品', 1, 'Qv');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1471', '存货跌价准备', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '1901', '待处理财产损溢', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '190101', '待处理流动资产损溢', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '2202', '应付账款', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, bSup, cOther) VALUES ({{YEAR}}, '220201', '应付货款', 1, 1, 'Jq');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '220202', '暂估应付款', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '2221', '应交税费', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '222101', '应交增值税', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '22210101', '进项税额', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '22210102', '销项税额', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '22210103', '进项税额转出', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '5001', '生产成本', 0);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, bItem, cAss_Item) VALUES ({{YEAR}}, '500101', '基本生产成本', 1, 1, '00');
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, bDept) VALUES ({{YEAR}}, '500102', '辅助生产成本', 1, 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, bDept) VALUES ({{YEAR}}, '5101', '制造费用', 1, 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '6001', '主营业务收入', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '6051', '其他业务收入', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '6401', '主营业务成本', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '6402', '其他业务成本', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, bDept) VALUES ({{YEAR}}, '6601', '销售费用', 1, 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, bDept, bPerson) VALUES ({{YEAR}}, '6602', '管理费用', 1, 1, 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '6711', '营业外支出', 1);

-- ---------------------------------------------------------------------------
-- Departments and persons
-- ---------------------------------------------------------------------------

INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('01', '管理部', 0);
INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('0101', '财务科', 1);
INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('0102', '行政科', 1);
INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('02', '采购部', 1);
INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('03', '生产部', 0);
INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('0301', '一车间', 1);
INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('0302', '二车间', 1);
INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('04', '销售部', 1);
INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('05', '仓储部', 1);

INSERT INTO Person (cPersonCode, cPersonName, cDepCode) VALUES ('001', '张伟', '0101');
INSERT INTO Person (cPersonCode, cPersonName, cDepCode) VALUES ('002', '李娜', '02');
INSERT INTO Person (cPersonCode, cPersonName, cDepCode) VALUES ('003', '王强', '0301');
INSERT INTO Person (cPersonCode, cPersonName, cDepCode) VALUES ('004', '赵敏', '0302');
INSERT INTO Person (cPersonCode, cPersonName, cDepCode) VALUES ('005', '刘洋', '04');
INSERT INTO Person (cPersonCode, cPersonName, cDepCode) VALUES ('006', '陈静', '05');

-- ---------------------------------------------------------------------------
-- Warehouses, one per valuation method, and a custody store outside costing
-- ---------------------------------------------------------------------------

INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) VALUES ('01', '原料仓', '全月平均法', '05', 1, 0);
INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) VALUES ('02', '有色金属仓', '移动平均法', '05', 1, 0);
INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) VALUES ('03', '辅料仓', '先进先出法', '05', 1, 0);
INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) VALUES ('04', '油料仓', '后进先出法', '05', 1, 0);
INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) VALUES ('05', '成品仓', '个别计价法', '04', 1, 0);
INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) VALUES ('06', '配件仓', '计划价法', '05', 1, 0);
INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) VALUES ('07', '门市部商品仓', '售价法', '04', 1, 0);
INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle, cDepCode, bInCost, bProxyWh) VALUES ('08', '客户代管仓', '全月平均法', '04', 0, 1);

-- ---------------------------------------------------------------------------
-- Inventory classes (grades 2,2), units and inventories
-- ---------------------------------------------------------------------------

INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('01', '原材料', 1);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('0101', '原料及主要材料', 2);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('0102', '辅助材料', 2);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('02', '库存商品', 1);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('0201', '产成品', 2);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('0202', '外购商品', 2);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('03', '周转材料', 1);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('0301', '包装物', 2);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('0302', '低值易耗品', 2);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('09', '劳务', 1);
INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('0901', '运输劳务', 2);

INSERT INTO ComputationUnit (cComunitCode, cComUnitName) VALUES ('01', '千克');
INSERT INTO ComputationUnit (cComunitCode, cComUnitName) VALUES ('02', '吨');
INSERT INTO ComputationUnit (cComunitCode, cComUnitName) VALUES ('03', '个');
INSERT INTO ComputationUnit (cComunitCode, cComUnitName) VALUES ('04', '台');
INSERT INTO ComputationUnit (cComunitCode, cComUnitName) VALUES ('05', '套');
INSERT INTO ComputationUnit (cComunitCode, cComUnitName) VALUES ('06', '升');
INSERT INTO ComputationUnit (cComunitCode, cComUnitName) VALUES ('07', '双');
INSERT INTO ComputationUnit (cComunitCode, cComUnitName) VALUES ('08', '次');

INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase) VALUES ('0101001', '热轧钢板', 'GB-Q235-6', '0101', 'Q235 6mm', 'RZGB', '01', '全月平均法', 1);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase) VALUES ('0101002', '圆钢', 'YG-45-50', '0101', '45# φ50', 'YG', '01', '全月平均法', 1);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase) VALUES ('0101003', '铝锭', 'AL-A00', '0101', 'A00', 'LD', '02', '移动平均法', 1);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, bInvBatch) VALUES ('0102001', '焊丝', 'HS-ER50', '0102', 'ER50-6 1.2mm', 'HS', '01', '先进先出法', 1, 1);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iMassDate, cMassUnit) VALUES ('0102002', '液压油', 'YYY-46', '0102', 'L-HM 46', 'YYY', '06', '后进先出法', 1, 24, '2');
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvRCost) VALUES ('0102003', '深沟球轴承', 'ZC-6205', '0102', '6205-2RS', 'ZC', '03', '计划价法', 1, 12.5);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bSelf, bTrack) VALUES ('0201001', '数控车床', 'CK6140', '0201', 'CK6140/1000', 'SKCC', '04', '个别计价法', 1, 1);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bSelf) VALUES ('0201002', '台式钻床', 'Z4116', '0201', 'Z4116', 'TSZC', '04', '个别计价法', 1);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvRCost) VALUES ('0202001', '五金工具套装', 'WJ-TZ32', '0202', '32件套', 'WJTZ', '05', '售价法', 1, 88);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvRCost) VALUES ('0202002', '电动扳手', 'DB-18V', '0202', '18V', 'DDBS', '03', '售价法', 1, 268);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvRCost) VALUES ('0301001', '木包装箱', 'BZX-L', '0301', '1200×800×600', 'MBZX', '03', '计划价法', 1, 45);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, bFree1) VALUES ('0302001', '劳保手套', 'LBST', '0302', '棉纱', 'LBST', '07', '全月平均法', 1, 1);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bService) VALUES ('0901001', '运输服务', 'YSFW', '0901', NULL, 'YSFW', '08', NULL, 1);

-- ---------------------------------------------------------------------------
-- Receive/send types: 1 receipts, 2 issues
-- ---------------------------------------------------------------------------

INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('1', '入库类别', 0, 1);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('101', '采购入库', 1, 1);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('102', '产成品入库', 1, 1);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('103', '调拨入库', 1, 1);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('104', '盘盈入库', 1, 1);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('105', '其他入库', 1, 1);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('2', '出库类别', 0, 0);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('201', '销售出库', 1, 0);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('202', '生产领用', 1, 0);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('203', '调拨出库', 1, 0);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('204', '盘亏出库', 1, 0);
INSERT INTO Rd_Style (cRdCode, cRdName, bRdEnd, bRdFlag) VALUES ('205', '其他出库', 1, 0);

-- ---------------------------------------------------------------------------
-- Vendors and customers
-- ---------------------------------------------------------------------------

INSERT INTO VendorClass (cVCCode, cVCName) VALUES ('01', '材料供应商');
INSERT INTO VendorClass (cVCCode, cVCName) VALUES ('02', '商品供应商');
INSERT INTO VendorClass (cVCCode, cVCName) VALUES ('03', '服务供应商');

INSERT INTO Vendor (cVenCode, cVenName, cVenAbbName, cVCCode) VALUES ('0001', '江南钢材贸易有限公司', '江南钢贸', '01');
INSERT INTO Vendor (cVenCode, cVenName, cVenAbbName, cVCCode) VALUES ('0002', '华源有色金属有限公司', '华源有色', '01');
INSERT INTO Vendor (cVenCode, cVenName, cVenAbbName, cVCCode) VALUES ('0003', '同力五金机电有限公司', '同力五金', '02');
INSERT INTO Vendor (cVenCode, cVenName, cVenAbbName, cVCCode) VALUES ('0004', '顺通物流有限公司', '顺通物流', '03');

INSERT INTO CustomerClass (cCCCode, cCCName) VALUES ('01', '经销商');
INSERT INTO CustomerClass (cCCCode, cCCName) VALUES ('02', '终端客户');

INSERT INTO Customer (cCusCode, cCusName, cCusAbbName, cCCCode, cCusAddress) VALUES ('0001', '恒达机电设备有限公司', '恒达机电', '01', '上海市嘉定区工业路88号');
INSERT INTO Customer (cCusCode, cCusName, cCusAbbName, cCCCode, cCusAddress) VALUES ('0002', '北方机床销售有限公司', '北方机床', '01', '天津市西青区津港路16号');
INSERT INTO Customer (cCusCode, cCusName, cCusAbbName, cCCCode, cCusAddress) VALUES ('0003', '宏远汽车零部件有限公司', '宏远汽配', '02', '苏州市吴中区东吴北路201号');

-- ---------------------------------------------------------------------------
-- Settlement styles, currencies, user-defined items, items
-- ---------------------------------------------------------------------------

INSERT INTO SettleStyle (cSSCode, cSSName) VALUES ('1', '现金结算');
INSERT INTO SettleStyle (cSSCode, cSSName) VALUES ('2', '转账支票');
INSERT INTO SettleStyle (cSSCode, cSSName) VALUES ('3', '电汇');
INSERT INTO SettleStyle (cSSCode, cSSName) VALUES ('4', '银行承兑汇票');

INSERT INTO ForeignCurrency (cExch_Code, cExch_Name) VALUES ('RMB', '人民币');
INSERT INTO ForeignCurrency (cExch_Code, cExch_Name) VALUES ('USD', '美元');

-- cID 01 is document-head item 1, cID 20 free item 1.
INSERT INTO UserDef (cID, cClass, cItem, cItemName, cType, iLength, bCheckVal, bArchive) VALUES ('01', '单据头', '自定义项1', '合同号', '文本', 60, 0, 0);
INSERT INTO UserDef (cID, cClass, cItem, cItemName, cType, iLength, bCheckVal, bArchive) VALUES ('20', '存货', '自由项1', '规格颜色', '文本', 20, 0, 0);

INSERT INTO fitem (cItem_Class, cItem_Name, cItem_Text, cTable, cClassTable) VALUES ('00', '项目管理', '项目', 'fitemss00', 'fitemss00class');

INSERT INTO fitemss00class (cItemCCode, cItemCName) VALUES ('01', '研发项目');
INSERT INTO fitemss00class (cItemCCode, cItemCName) VALUES ('02', '技改项目');

INSERT INTO fitemss00 (cItemCode, cItemName, cItemCCode, bClose) VALUES ('001', '数控车床升级研发', '01', 0);
INSERT INTO fitemss00 (cItemCode, cItemName, cItemCCode, bClose) VALUES ('002', '二车间产线改造', '02', 0);
INSERT INTO fitemss00 (cItemCode, cItemName, cItemCCode, bClose) VALUES ('003', '旧钻床改型', '01', 1);

-- ---------------------------------------------------------------------------
-- Account set-ups of the year
-- ---------------------------------------------------------------------------

INSERT INTO Qv_HeadSet (cInvCCode, cInvHead, cDifHead, cOutHead, cEnDispHead, czyHead, iYear) VALUES ('0101', '140301', '140401', '140601', '140602', NULL, {{YEAR}});
INSERT INTO Qv_HeadSet (cInvCCode, cInvHead, cDifHead, cOutHead, cEnDispHead, czyHead, iYear) VALUES ('0102', '140302', '140401', '140601', '140602', NULL, {{YEAR}});
INSERT INTO Qv_HeadSet (cInvCCode, cInvHead, cDifHead, cOutHead, cEnDispHead, czyHead, iYear) VALUES ('0201', '140501', NULL, '140601', '140602', NULL, {{YEAR}});
INSERT INTO Qv_HeadSet (cInvCCode, cInvHead, cDifHead, cOutHead, cEnDispHead, czyHead, iYear) VALUES ('0202', '140502', '1407', '140601', '140602', '1402', {{YEAR}});
INSERT INTO Qv_HeadSet (cInvCCode, cInvHead, cDifHead, cOutHead, cEnDispHead, czyHead, iYear) VALUES ('0301', '141101', '140402', '140601', '140602', NULL, {{YEAR}});
INSERT INTO Qv_HeadSet (cInvCCode, cInvHead, cDifHead, cOutHead, cEnDispHead, czyHead, iYear) VALUES ('0302', '141102', NULL, '140601', '140602', NULL, {{YEAR}});

INSERT INTO Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode, cOppHead) VALUES ({{YEAR}}, NULL, '101', NULL, '1401');
INSERT INTO Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode, cOppHead) VALUES ({{YEAR}}, NULL, '102', NULL, '500101');
INSERT INTO Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode, cOppHead) VALUES ({{YEAR}}, NULL, '104', NULL, '190101');
INSERT INTO Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode, cOppHead) VALUES ({{YEAR}}, NULL, '201', NULL, '6401');
INSERT INTO Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode, cOppHead) VALUES ({{YEAR}}, '0301', '202', NULL, '500101');
INSERT INTO Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode, cOppHead) VALUES ({{YEAR}}, '0302', '202', NULL, '500102');
INSERT INTO Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode, cOppHead) VALUES ({{YEAR}}, '0102', '202', '03', '6602');
INSERT INTO Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode, cOppHead) VALUES ({{YEAR}}, NULL, '204', NULL, '190101');

-- ---------------------------------------------------------------------------
-- Opening balances of the year, not yet posted: a few rows per valuation
-- method. Planned- and retail-price rows carry their planned money as amount
-- and the gap to the actual cost as difference, with a standard-cost split.
-- ---------------------------------------------------------------------------

INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('demo-1-0102003', '0102003', 12.5);
INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('demo-2-0301001', '0301001', 45);
INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('demo-3-0202001', '0202001', 88);
INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('demo-4-0202002', '0202002', 268);

INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, cVenCode, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0101', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '01', '05', '0101001', '140301', '0001', 5000, 4.2, 21000, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, cVenCode, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0102', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '01', '05', '0101002', '140301', '0001', 3000, 4.8, 14400, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, cFree1, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0103', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '01', '05', '0302001', '141102', '白色', 200, 6.5, 1300, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, cVenCode, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0201', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '02', '05', '0101003', '140301', '0002', 20, 18500, 370000, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, cBatchQv, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0301', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '03', '05', '0102001', '140302', 'B2401', 800, 12, 9600, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, cBatchQv, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0302', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '03', '05', '0102001', '140302', 'B2402', 450, 12.4, 5580, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, iAInQuantity, iInCost, iAInPrice, dMadeDateqv, iMassDateqv, cMassUnit, dVDateqv, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0401', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '04', '05', '0102002', '140302', 1200, 9.8, 11760, '{{PREVYEAR}}-06-01', 24, '2', '{{YEAR}}-06-01', 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale, fLaborStdCostE, fManuFixStdCostE, fManuVarStdCostE, fOmCostE) VALUES (1, 'QC0501', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '05', '04', '0201001', '140501', 2, 86000, 172000, 0, 1, 0, 24000, 10000, 8000, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0502', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '05', '04', '0201002', '140501', 5, 2300, 11500, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, iAInQuantity, iInCost, iAInPrice, iDebitDifCost, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0601', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '06', '05', '0102003', '140302', 400, 12.5, 5000, 120, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, iAInQuantity, iInCost, iAInPrice, iCreditDifCost, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0602', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '06', '05', '0301001', '141101', 60, 45, 2700, 90, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, iAInQuantity, iInCost, iAInPrice, iCreditDifCost, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0701', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '07', '04', '0202001', '140502', 150, 88, 13200, 3300, 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, iAInQuantity, iInCost, iAInPrice, iCreditDifCost, bFlag, bMoneyFlag, bSale) VALUES (1, 'QC0702', '{{PREVYEAR}}-12-31', {{YEAR}}, 0, {{YEAR}}00, '34', '07', '04', '0202002', '140502', 40, 268, 10720, 2720, 0, 1, 0);

INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost, fInvStdPrice, fLaborStdPrice, fManuFixPrice, fManuVarPrice, fOmPrice) SELECT AutoID, 60000, 12000, 5000, 4000, 0, 120000, 24000, 10000, 8000, 0 FROM Qv_Subsidiary WHERE iYear = {{YEAR}} AND cVouType = '34' AND cVouCode = 'QC0501';
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fInvStdPrice) SELECT AutoID, 12.5, 5000 FROM Qv_Subsidiary WHERE iYear = {{YEAR}} AND cVouType = '34' AND cVouCode = 'QC0601';
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fInvStdPrice) SELECT AutoID, 45, 2700 FROM Qv_Subsidiary WHERE iYear = {{YEAR}} AND cVouType = '34' AND cVouCode = 'QC0602';
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fInvStdPrice) SELECT AutoID, 88, 13200 FROM Qv_Subsidiary WHERE iYear = {{YEAR}} AND cVouType = '34' AND cVouCode = 'QC0701';
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fInvStdPrice) SELECT AutoID, 268, 10720 FROM Qv_Subsidiary WHERE iYear = {{YEAR}} AND cVouType = '34' AND cVouCode = 'QC0702';

-- ---------------------------------------------------------------------------
-- Documents of the other modules that the opening posting takes in: receipts
-- among purchasing's and outsourcing's opening documents not yet settled (they
-- become estimate rows, reversed in the first month), a VMI usage, a goods-shipped
-- opening row, and an other-receipt not yet costed (it stays in the unposted list).
-- ---------------------------------------------------------------------------

INSERT INTO RdRecord01 (bRdFlag, cVouchType, cBusType, cWhCode, dDate, cCode, cDepCode, cVenCode, cMaker, cMemo, bMzFirst) VALUES (1, '01', '普通采购', '01', '{{PREVYEAR}}-12-20', 'CGRK0001', '05', '0001', '演示用户', '钢板到货，发票未到', 1);
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iUnitCost, iPrice) SELECT ID, '0101001', 2000, 4.3, 8600 FROM RdRecord01 WHERE cCode = 'CGRK0001';
INSERT INTO RdRecord01 (bRdFlag, cVouchType, cBusType, cWhCode, dDate, cCode, cDepCode, cVenCode, cMaker, bPnFirst) VALUES (1, '01', '委外加工', '05', '{{PREVYEAR}}-12-22', 'WWRK0001', '04', '0002', '演示用户', 1);
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iUnitCost, iPrice, iMaterialFee) SELECT ID, '0201002', 3, 2200, 6600, 4800 FROM RdRecord01 WHERE cCode = 'WWRK0001';
INSERT INTO Mz_T_VMIUsedVouch (cCode, cVouchType, dDate, bMzFirst, cBusType, cWhCode, cVenCode, cMaker) VALUES ('VMI0001', '70', '{{PREVYEAR}}-12-28', 1, '普通采购', '02', '0002', '演示用户');
INSERT INTO Mz_T_VMIUsedVouchs (ID, cInvCode, iConfirmQuantity, iCost, iMoney) SELECT ID, '0101003', 2, 18600, 37200 FROM Mz_T_VMIUsedVouch WHERE cCode = 'VMI0001';
INSERT INTO RdRecord08 (bRdFlag, cVouchType, cBusType, cWhCode, dDate, cCode, cMaker) VALUES (1, '08', '其他入库', '03', '{{YEAR}}-01-05', 'QTRK0001', '演示用户');
INSERT INTO RdRecords08 (ID, cInvCode, iQuantity, iUnitCost, iPrice) SELECT ID, '0102001', 100, 12, 1200 FROM RdRecord08 WHERE cCode = 'QTRK0001';
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, dVouDate, iYear, iMonth, cVouType, cWhCode, cCusCode, cInvCode, iAInQuantity, iInCost, iAInPrice) VALUES (0, '分期收款', 'FH0001', '{{PREVYEAR}}-12-15', {{YEAR}}, 0, '05', '05', '0001', '0201001', 1, 86000, 86000);

-- Costed documents of the year for the voucher workbench: receipts with their
-- settlements and invoices, issues, a transfer, an adjustment, goods shipped,
-- an export refund and a write-down provision. Some are vouchered already,
-- one receipt still has a line not posted in costing, and one settlement
-- carries an invoice with a clue number.
-- ---------------------------------------------------------------------------

INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('01', '采购入库单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('08', '其他入库单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('09', '其他出库单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('11', '材料出库单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('20', '入库调整单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('32', '销售出库单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('05', '发货单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('26', '销售专用发票');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('Yk63', '出口退税单');

INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '采购入库单', '2052', '采购入库单');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '其他入库单', '2052', '其他入库单');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '其他出库单', '2052', '其他出库单');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '材料出库单', '2052', '材料出库单');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '入库调整单', '2052', '入库调整单');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '发货单', '2052', '发货单');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '销售专用发票', '2052', '销售专用发票');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '出口退税单', '2052', '出口退税单');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '采购入库单', '1033', 'Purchase receipt');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '普通采购', '2052', '普通采购');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '调拨入库', '2052', '调拨入库');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '调拨出库', '2052', '调拨出库');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '领料', '2052', '领料');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '分期收款', '2052', '分期收款');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '普通销售', '2052', '普通销售');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.ValueStyle', '全月平均法', '2052', '全月平均法');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.ValueStyle', '移动平均法', '2052', '移动平均法');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.ValueStyle', '先进先出法', '2052', '先进先出法');

INSERT INTO SaleType (cSTCode, cSTName, cRdCode) VALUES ('01', '普通销售', '201');
INSERT INTO SaleType (cSTCode, cSTName, cRdCode) VALUES ('02', '出口销售', '201');

-- Purchase receipts: the stock documents, their lines and their ledger rows.
INSERT INTO RdRecord01 (bRdFlag, cVouchType, cBusType, cWhCode, dDate, cCode, cRdCode, cDepCode, cVenCode, cAccounter) VALUES (1, '01', '普通采购', '01', '{{YEAR}}-02-10', 'RK-0001', '101', '02', '0001', '张伟');
INSERT INTO RdRecord01 (bRdFlag, cVouchType, cBusType, cWhCode, dDate, cCode, cRdCode, cDepCode, cVenCode, cAccounter) VALUES (1, '01', '普通采购', '02', '{{YEAR}}-03-12', 'RK-0002', '101', '02', '0002', '张伟');
INSERT INTO RdRecord01 (bRdFlag, cVouchType, cBusType, cWhCode, dDate, cCode, cRdCode, cDepCode, cVenCode, cAccounter) VALUES (1, '01', '普通采购', '01', '{{YEAR}}-05-20', 'RK-PEND', '101', '02', '0001', '张伟');
INSERT INTO RdRecord01 (bRdFlag, cVouchType, cBusType, cWhCode, dDate, cCode, cRdCode, cDepCode, cVenCode, cAccounter) VALUES (1, '01', '普通采购', '01', '{{YEAR}}-01-15', 'RK-PZ', '101', '02', '0001', '张伟');

INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iSQuantity, iUnitCost, iPrice, cbAccounter, dbKeepDate) SELECT ID, '0101001', 100, 100, 4.3, 430, '张伟', '{{YEAR}}-02-28' FROM RdRecord01 WHERE cCode = 'RK-0001';
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iSQuantity, iUnitCost, iPrice, cbAccounter, dbKeepDate) SELECT ID, '0101002', 50, 50, 4.9, 245, '张伟', '{{YEAR}}-02-28' FROM RdRecord01 WHERE cCode = 'RK-0001';
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iSQuantity, iUnitCost, iPrice, cbAccounter, dbKeepDate) SELECT ID, '0302001', 20, 0, 6.5, 130, '张伟', '{{YEAR}}-02-28' FROM RdRecord01 WHERE cCode = 'RK-0001';
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iSQuantity, iUnitCost, iPrice, cbAccounter, dbKeepDate) SELECT ID, '0101003', 2, 2, 18000, 36000, '张伟', '{{YEAR}}-03-31' FROM RdRecord01 WHERE cCode = 'RK-0002';
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iSQuantity, iUnitCost, iPrice, cbAccounter, dbKeepDate) SELECT ID, '0101001', 40, 0, 4.3, 172, '张伟', '{{YEAR}}-05-31' FROM RdRecord01 WHERE cCode = 'RK-PEND';
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iSQuantity, iUnitCost, iPrice, cbAccounter) SELECT ID, '0101002', 10, 0, 4.9, 49, NULL FROM RdRecord01 WHERE cCode = 'RK-PEND';
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iSQuantity, iUnitCost, iPrice, cbAccounter, dbKeepDate) SELECT ID, '0101001', 30, 0, 4.2, 126, '张伟', '{{YEAR}}-01-31' FROM RdRecord01 WHERE cCode = 'RK-PZ';

-- Settlements: RK-0001's two steel lines against a verified invoice, RK-0002 against an
-- invoice that carries a clue number.
INSERT INTO PurBillVouch (cPBVCode, cPBVBillType, cBusType, cVenCode, cPBVVerifier) VALUES ('FP-0001', '01', '普通采购', '0001', '张伟');
INSERT INTO PurBillVouch (cPBVCode, cPBVBillType, cBusType, cVenCode, cPBVVerifier) VALUES ('FP-0002', '01', '普通采购', '0002', NULL);
INSERT INTO PurBillVouchs (PBVID, cInvCode, iPBVQuantity, iMoney, dSDate, cbAccounter) SELECT PBVID, '0101001', 100, 430, '{{YEAR}}-02-25', '张伟' FROM PurBillVouch WHERE cPBVCode = 'FP-0001';
INSERT INTO PurBillVouchs (PBVID, cInvCode, iPBVQuantity, iMoney, dSDate, cbAccounter) SELECT PBVID, '0101002', 50, 245, '{{YEAR}}-02-25', '张伟' FROM PurBillVouch WHERE cPBVCode = 'FP-0001';
INSERT INTO PurBillVouchs (PBVID, cInvCode, iPBVQuantity, iMoney, dSDate, cClue, cbAccounter) SELECT PBVID, '0101003', 2, 36000, '{{YEAR}}-03-25', 'JS-0002-01', '张伟' FROM PurBillVouch WHERE cPBVCode = 'FP-0002';

INSERT INTO PurSettleVouch (cSVCode, dSVDate, cSettleType, bFirst, cBusType) VALUES ('JS-0001', '{{YEAR}}-02-25', '01', 0, '普通采购');
INSERT INTO PurSettleVouch (cSVCode, dSVDate, cSettleType, bFirst, cBusType) VALUES ('JS-0002', '{{YEAR}}-03-25', '01', 0, '普通采购');
INSERT INTO PurSettleVouchs (PSVID, iRdsID, cUpSoType, iBsID, cInvCode, iSVQuantity, iSVPrice, bAccount)
  SELECT v.PSVID, s.AutoID, '01', b.ID, s.cInvCode, s.iQuantity, s.iPrice, 1
  FROM PurSettleVouch v, RdRecord01 h JOIN RdRecords01 s ON s.ID = h.ID, PurBillVouch bh JOIN PurBillVouchs b ON b.PBVID = bh.PBVID
  WHERE v.cSVCode = 'JS-0001' AND h.cCode = 'RK-0001' AND bh.cPBVCode = 'FP-0001' AND b.cInvCode = s.cInvCode;
INSERT INTO PurSettleVouchs (PSVID, iRdsID, cUpSoType, iBsID, cInvCode, iSVQuantity, iSVPrice, bAccount)
  SELECT v.PSVID, s.AutoID, '01', b.ID, s.cInvCode, s.iQuantity, s.iPrice, 1
  FROM PurSettleVouch v, RdRecord01 h JOIN RdRecords01 s ON s.ID = h.ID, PurBillVouch bh JOIN PurBillVouchs b ON b.PBVID = bh.PBVID
  WHERE v.cSVCode = 'JS-0002' AND h.cCode = 'RK-0002' AND bh.cPBVCode = 'FP-0002' AND b.cInvCode = s.cInvCode;

-- Ledger rows of the receipts: RK-0001's gloves line vouchered already (February's voucher), RK-PZ
-- wholly (January's).
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cVenCode, cInvCode, iAInQuantity, iInCost, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale, psvsid, cPZID)
  SELECT 1, h.cBusType, h.cCode, s.AutoID, h.ID, h.dDate, s.dbKeepDate, {{YEAR}}, CAST(substr(CAST(h.dDate AS TEXT), 6, 2) AS INTEGER),
         {{YEAR}} * 100 + CAST(substr(CAST(h.dDate AS TEXT), 6, 2) AS INTEGER), '01', h.cWhCode, h.cDepCode, h.cDepCode, h.cRdCode, h.cVenCode,
         s.cInvCode, s.iQuantity, s.iUnitCost, s.iPrice, '张伟', 0, 1, 0,
         (SELECT min(p.ID) FROM PurSettleVouchs p WHERE p.iRdsID = s.AutoID AND p.cUpSoType = '01'),
         CASE WHEN h.cCode = 'RK-PZ' THEN '记-0001' WHEN s.cInvCode = '0302001' THEN '记-0201' END
  FROM RdRecord01 h JOIN RdRecords01 s ON s.ID = h.ID WHERE s.cbAccounter IS NOT NULL;

-- A material issue, and a transfer between the steel store and the non-ferrous store.
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (0, '领料', 'CK-0001', 901, 801, '{{YEAR}}-03-02', '{{YEAR}}-03-31', {{YEAR}}, 3, {{YEAR}}03, '11', '01', '0301', '0301', '202', '0101001', 60, 4.25, 255, '张伟', 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cBusCode, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (0, '调拨出库', 'DB-0001', 'QT-0009', 902, 802, '{{YEAR}}-04-08', '{{YEAR}}-04-30', {{YEAR}}, 4, {{YEAR}}04, '09', '01', '05', '05', '203', '0101002', 10, 4.9, 49, '张伟', 0, 1, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cBusCode, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAInQuantity, iInCost, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (1, '调拨入库', 'DB-0001', 'QT-0008', 903, 803, '{{YEAR}}-04-08', '{{YEAR}}-04-30', {{YEAR}}, 4, {{YEAR}}04, '08', '02', '05', '05', '103', '0101002', 10, 4.9, 49, '张伟', 0, 1, 0);
-- A receipt adjustment of RK-0001's first line.
INSERT INTO JustInVouch (cJVCode, dJVDate, cVouchType, cBusType) VALUES ('TZ-0001', '{{YEAR}}-06-10', '20', '普通采购');
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (1, '普通采购', 'TZ-0001', NULL, NULL, '{{YEAR}}-06-10', '{{YEAR}}-06-30', {{YEAR}}, 6, {{YEAR}}06, '20', '01', '02', '02', '101', '0101001', 12, '张伟', 0, 1, 0);

-- Goods shipped on instalment and its invoice.
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iEnID, InID, OutID, dVouDate, dKeepDate, iYear, iMonth, iPZID, bPZ, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iAOutPrice, cAccounter) VALUES (0, '分期收款', 'FH-0001', 701, NULL, 7011, '{{YEAR}}-07-05', '{{YEAR}}-07-31', {{YEAR}}, 7, 701, 1, '05', '05', '04', '04', '201', '0201001', '0001', 1, 98000, '张伟');
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iEnID, InID, OutID, dVouDate, dKeepDate, iYear, iMonth, iPZID, bPZ, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iAOutPrice, cAccounter, cPZID) VALUES (0, '分期收款', 'FP-X001', 702, NULL, 7021, '{{YEAR}}-08-05', '{{YEAR}}-08-31', {{YEAR}}, 8, 702, 1, '26', '05', '04', '04', '201', '0201001', '0001', 1, 98000, '张伟', '记-0002');

-- An export refund confirmed and not yet vouchered.
INSERT INTO yk_drawback (cVouchType, cCode, dDate, cDepCode, iState) VALUES ('Yk63', 'TS-0001', '{{YEAR}}-09-15', '04', 2);
INSERT INTO yk_drawbackdetailex (ID, InvoiceAutoID, cInvCode, cCusCode, cSTCode, cBusType, fDrbTaxMoney, fVatMoney, fDrQty) SELECT ID, 8801, '0201002', '0002', '02', '普通销售', 1300, 1700, 1 FROM yk_drawback WHERE cCode = 'TS-0001';

-- A verified write-down provision of the year's end.
INSERT INTO Qv_DecReady (cDecCode, cVouchType, dDate, cDepCode, cMaker, cVeriPerson, dVeriDate) VALUES ('DR-0001', '47', '{{YEAR}}-12-31', '0101', '张伟', '张伟', '{{YEAR}}-12-31');
INSERT INTO Qv_DecReadys (ID, cWhCode, cInvCode, iThisPrice, iThisRePrice) SELECT ID, '05', '0201002', 800, 0 FROM Qv_DecReady WHERE cDecCode = 'DR-0001';
INSERT INTO Qv_DecReadys (ID, cWhCode, cInvCode, iThisPrice, iThisRePrice) SELECT ID, '01', '0101001', 0, 0 FROM Qv_DecReady WHERE cDecCode = 'DR-0001';

-- Voucher workbench: voucher types, business-type names, code remarks, digest texts.
INSERT INTO dSign (cSign, cText, iAdjustFlag, i_id) VALUES ('记', '记账凭证', 0, 1);
INSERT INTO dSign (cSign, cText, iAdjustFlag, i_id) VALUES ('转', '转账凭证', 0, 2);
INSERT INTO dSign (cSign, cText, iAdjustFlag, i_id) VALUES ('调', '调整凭证', 1, 3);
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '普通采购', '1033', 'Purchase');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '普通销售', '1033', 'Sale');
INSERT INTO autosettableinf (cTableCode, cTableEName, cTableCName) VALUES ('CodeRemark', 'Dz_CodeRemark', '科目备注');
INSERT INTO autosetfieldinf (cTableCode, cFieldEName, cFieldCName, cFieldType, cFieldLen, cFieldDecLen, isDefined, isUsed, cArchiveName, cArchiveField)
    VALUES ('CodeRemark', 'cDepCode', '部门', 'varchar', 20, 0, '0', '1', 'Department', 'cDepCode');
INSERT INTO autosetfieldinf (cTableCode, cFieldEName, cFieldCName, cFieldType, cFieldLen, cFieldDecLen, isDefined, isUsed, cArchiveName, cArchiveField)
    VALUES ('CodeRemark', 'cVenCode', '供应商', 'varchar', 20, 0, '0', '1', 'Vendor', 'cVenCode');
INSERT INTO dz_coderemarkitem (cCode, RemarkItem) VALUES ('2202', 'cVenCode');
INSERT INTO Vx_VouchersDigestDefine (cMakeType, cSubID, cField, cFieldValue, LocaleId) VALUES ('01', 'Qv', 'cVouchName', '单据类型', '2052');
INSERT INTO Vx_VouchersDigestDefine (cMakeType, cSubID, cField, cFieldValue, LocaleId) VALUES ('01', 'Qv', 'cVouCode', '单据号', '2052');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('04', '采购结算单');

-- Opening rows' inventory, money and free-item cells: archive prices that are proposed as unit
-- costs, planned costs per colour, values of free item 1 with aliases, shelf-life control, and an
-- inventory no longer in use.
UPDATE Inventory SET iInvSPrice = 5200 WHERE cInvCode = '0101001';
UPDATE Inventory SET iInvSPrice = 4.85 WHERE cInvCode = '0101002';
UPDATE Inventory SET iInvSPrice = 18.6 WHERE cInvCode = '0102001';
UPDATE Inventory SET iInvSPrice = 32.5, bInvQuality = 1 WHERE cInvCode = '0102002';
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, bFree1) VALUES ('0102004', '密封圈', 'MFQ-40', '0102', 'φ40 丁腈', 'MFQ', '03', '计划价法', 1, 1);
INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, fInvRCost) VALUES ('demo-5-0102004', '0102004', '白色', 3.2);
INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, fInvRCost) VALUES ('demo-6-0102004', '0102004', '蓝色', 3.5);
INSERT INTO UserDefine (cID, cValue, cAlias) VALUES ('20', '白色', 'W');
INSERT INTO UserDefine (cID, cValue, cAlias) VALUES ('20', '蓝色', 'B');
INSERT INTO UserDefine (cID, cValue, cAlias) VALUES ('20', '黑色', 'K');
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, dEDate) VALUES ('0101009', '旧型号钢板', 'GB-OLD', '0101', 'Q195 4mm', 'JXHGB', '01', '全月平均法', 1, '2000-01-01');
-- ---------------------------------------------------------------------------
-- Voucher-line builders: documents of the year at standard cost for each kind of
-- line, none vouchered: a material issue and dispatches with labour and
-- manufacturing elements, a receipt adjustment with its price difference, a
-- hand-made variance adjustment, a price adjustment, a period-end row with an
-- outsourcing fee, direct-shipment sales and purchases, a sales invoice
-- settling goods shipped, a goods-shipped credit adjustment and an export
-- refund with excise.
-- ---------------------------------------------------------------------------
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('06', '委托代销发货单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('21', '出库调整单') ON CONFLICT (cVouchType) DO NOTHING;
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('22', '价格调整单');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('25', '采购发票');
INSERT INTO VouchType (cVouchType, cVouchName) VALUES ('66', '发出商品调整单');
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cPersonCode, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (0, '领料', 'BL-CK01', 1101, 1100, '{{YEAR}}-05-06', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '11', '05', '0301', '0301', '202', '0201001', NULL, 2, 100, 200, '张伟', 0, 1, 0);
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fLaborStdCost, fManuFixCost, fInvStdPrice, fLaborStdPrice, fManuFixPrice) SELECT AutoID, 80, 10, 5, 160, 20, 10 FROM Qv_Subsidiary WHERE cVouCode = 'BL-CK01';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (0, '分期收款', 'BL-FH05', 1102, 1102, '{{YEAR}}-05-08', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '05', '05', '04', '04', '201', '0201001', '0001', 1, 100, 100, '张伟', 0, 1, 1);
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fLaborStdCost, fManuVarCost, fInvStdPrice, fLaborStdPrice, fManuVarPrice) SELECT AutoID, 80, 12, 8, 80, 12, 8 FROM Qv_Subsidiary WHERE cVouCode = 'BL-FH05';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (0, '委托代销', 'BL-WT06', 1103, 1103, '{{YEAR}}-05-09', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '06', '05', '04', '04', '201', '0201001', '0002', 1, 100, 100, '张伟', 0, 1, 1);
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fLaborStdCost, fInvStdPrice, fLaborStdPrice) SELECT AutoID, 90, 10, 90, 10 FROM Qv_Subsidiary WHERE cVouCode = 'BL-WT06';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAInPrice, iDebitDifCost, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (1, '普通采购', 'BL-TZ20', 1104, 1104, '{{YEAR}}-05-10', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '20', '05', '02', '02', '101', '0201001', 5, 5, '张伟', 0, 1, 0);
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdPrice) SELECT AutoID, 0 FROM Qv_Subsidiary WHERE cVouCode = 'BL-TZ20';
INSERT INTO JustInVouch (ID, cJVCode, cVouchType, cBusType, iJustType) VALUES (1121, 'BL-CY21', '21', '差异调整', 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAOutPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (0, '差异调整', 'BL-CY21', 1105, 1121, '{{YEAR}}-05-11', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '21', '05', '0301', '0301', '202', '0201001', 3, '张伟', 0, 1, 0);
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvPriceDif, fLbrQuanDif, fManuFixPriceDif) SELECT AutoID, -5, 2, 6 FROM Qv_Subsidiary WHERE cVouCode = 'BL-CY21';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (1, '普通采购', 'BL-JG22', 1106, 1106, '{{YEAR}}-05-12', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '22', '05', '02', '02', '101', '0201001', 7, '张伟', 0, 1, 0);
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdPrice) SELECT AutoID, 7 FROM Qv_Subsidiary WHERE cVouCode = 'BL-JG22';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAInQuantity, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (1, '期末处理', 'BL-QM30', 1107, 1107, '{{YEAR}}-05-31', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '30', '05', '02', '02', '101', '0201001', 1, 30, '张伟', 0, 1, 0);
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fOmCost, fInvStdPrice, fOmPrice) SELECT AutoID, 4, 30, 4 FROM Qv_Subsidiary WHERE cVouCode = 'BL-QM30';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (0, '直运销售', 'BL-ZY32', 1108, 1108, '{{YEAR}}-05-13', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '32', '05', '04', '04', '201', '0201002', '0001', 2, 40, 80, '张伟', 0, 1, 1);
INSERT INTO PurBillVouch (PBVID, cPBVCode, cPBVBillType, cBusType, cVenCode, cPBVVerifier) VALUES (1109, 'BL-ZC25', '01', '直运采购', '0001', '张伟');
INSERT INTO PurBillVouchs (ID, PBVID, cInvCode, iPBVQuantity, iMoney, bCosting, cbAccounter) VALUES (1109, 1109, '0201002', 2, 76, 1, '张伟');
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cVenCode, iAInQuantity, iInCost, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale) VALUES (1, '直运采购', 'BL-ZC25', 1109, 1109, '{{YEAR}}-05-13', '{{YEAR}}-05-31', {{YEAR}}, 5, {{YEAR}}05, '25', '05', '02', '02', '101', '0201002', '0001', 2, 38, 76, '张伟', 0, 1, 0);
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iEnID, InID, OutID, dVouDate, dKeepDate, iYear, iMonth, iPZID, bPZ, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iAOutPrice, cAccounter) VALUES (0, '普通销售', 'BL-FP26', 1110, NULL, 1110, '{{YEAR}}-06-05', '{{YEAR}}-06-30', {{YEAR}}, 6, 1110, 1, '26', '05', '04', '04', '201', '0201001', '0001', 1, 130, '张伟');
INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, fInvStdPrice, fLaborStdPrice, fManuFixPrice) SELECT AutoID, 100, 20, 10 FROM Qv_EnSubsidiary WHERE cVouCode = 'BL-FP26';
INSERT INTO JustInVouch (ID, cJVCode, cVouchType, cBusType) VALUES (1111, 'BL-TZ66', '66', '委托代销');
INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode) VALUES (1111, 1111, 'BL-TZ66', '0201001');
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iEnID, InID, OutID, dVouDate, dKeepDate, iYear, iMonth, iPZID, bPZ, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iAOutPrice, cAccounter, cMemo) VALUES (0, '委托代销', 'BL-TZ66', 1111, NULL, 1111, '{{YEAR}}-06-20', '{{YEAR}}-06-30', {{YEAR}}, 6, 1111, 1, '66', '05', '04', '04', '201', '0201001', '0002', 1, -5, '张伟', '标准成本计算');
INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, fInvPriceDif, fInvStdPrice) SELECT AutoID, -5, 95 FROM Qv_EnSubsidiary WHERE cVouCode = 'BL-TZ66';
-- A consignment credit adjustment of July already vouchered (its ledger voucher below), so that
-- the goods-shipped reconciliation has one to hand to its own function.
INSERT INTO JustInVouch (ID, cJVCode, cVouchType, cBusType) VALUES (1112, 'TZ-0701', '66', '委托代销');
INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode) VALUES (1112, 1112, 'TZ-0701', '0201001');
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iEnID, InID, OutID, dVouDate, dKeepDate, iYear, iMonth, iPZID, bPZ, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutPrice, cAccounter, cMemo, cOutHead, cPZID) VALUES (0, '委托代销', 'TZ-0701', 1112, NULL, 1112, '{{YEAR}}-07-20', '{{YEAR}}-07-31', {{YEAR}}, 7, 1112, 1, '66', '05', '04', '04', '201', '0201001', '0002', -8, '张伟', '标准成本计算', '140602', '记-0701');
INSERT INTO yk_drawback (cVouchType, cCode, dDate, cDepCode, iState) VALUES ('Yk63', 'BL-TS02', '{{YEAR}}-09-20', '04', 2);
INSERT INTO yk_drawbackdetailex (ID, InvoiceAutoID, cInvCode, cCusCode, cSTCode, cBusType, fDrbTaxMoney, fVatMoney, fExciseMoney, fDrQty) SELECT ID, 8802, '0201002', '0002', '02', '普通销售', 170, 130, 25, 3 FROM yk_drawback WHERE cCode = 'BL-TS02';
-- Voucher-line completion: account set-ups for every demo document kind, digest set-ups,
-- a foreign-currency purchase estimate and a direct-shipment purchase invoice with a payment
-- and a cash discount.
-- ---------------------------------------------------------------------------
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '122101', '应收出口退税', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '6701', '资产减值损失', 1);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '660301', '现金折扣', 1);
INSERT INTO Qv_OppHead (iYear, cRdCode, cOppHead) VALUES ({{YEAR}}, '103', '190101');
INSERT INTO Qv_OppHead (iYear, cRdCode, cOppHead) VALUES ({{YEAR}}, '203', '190101');
INSERT INTO Qv_OppHead (iYear, cOTaxRefundCode, cEstHead) VALUES ({{YEAR}}, '6401', '220202');
INSERT INTO Qv_DecReadyHead (iYear, cInvCCode, cDecHead, cFyHead) VALUES ({{YEAR}}, '01', '1471', '6701');
INSERT INTO Qv_DecReadyHead (iYear, cInvCCode, cDecHead, cFyHead) VALUES ({{YEAR}}, '02', '1471', '6701');
INSERT INTO Qv_DrawbakTaxSet (iYear, cInvCCode, cDrawbackTaxCode) VALUES ({{YEAR}}, '02', '122101');
INSERT INTO Qv_OtherAcountSet (iYear, cInTaxKm) VALUES ({{YEAR}}, '22210103');
INSERT INTO Wastage_sub (CWSTCode, iYear, CCode) VALUES ('01', {{YEAR}}, '190101');
INSERT INTO bw_CO_InvCCode (cInvCCode, cType, iYear, cInvPrcDifCode, cInvVerDifCode, cOMCostDifCode) VALUES ('01', '1', {{YEAR}}, '140401', '140401', '140401');
INSERT INTO Jq_CtrlCode (ckeycode, cctrlcode, cflag, iTag, iyear) VALUES ('01', '220201', 'Jq', 1, {{YEAR}});
INSERT INTO Jq_CtrlCode (ckeycode, cctrlcode, cflag, iTag, iyear) VALUES ('02', '220201', 'Jq', 1, {{YEAR}});
INSERT INTO Jq_InvCode (ckeycode, cinpcode2, cInpCode3, cInpCode4, cflag, itax, iTag, iyear) VALUES ('01', '22210101', '22210103', '122101', 'Jq', -1, 1, {{YEAR}});
INSERT INTO Jq_InvCode (ckeycode, cinpcode2, cInpCode3, cInpCode4, cflag, itax, iTag, iyear) VALUES ('02', '22210101', '22210103', '122101', 'Jq', -1, 1, {{YEAR}});
INSERT INTO Jq_SStyleCode (csettlestyle, cexch_name, ccode, cflag, iyear) VALUES ('1', '人民币', '1002', 'Jq', {{YEAR}});
INSERT INTO Jq_SStyleCode (csettlestyle, cexch_name, ccode, cflag, iyear) VALUES ('1', '美元', '1002', 'Jq', {{YEAR}});
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '08', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '08', 2, 'cWhName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '09', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '09', 2, 'cWhName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '11', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '11', 2, 'cDepName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '20', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '20', 2, 'cVouCode');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '05', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '05', 2, 'cCusName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '26', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '26', 2, 'cCusName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '25', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '25', 2, 'cVenName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '47', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '47', 2, 'dVeriDate');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', 'Yk', 1, 'cVouchName');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', 'Yk', 2, 'cVouCode');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.Bustype', '直运采购', '2052', '直运采购');
INSERT INTO Vx_Enum (EnumType, EnumCode, LocaleId, EnumName) VALUES ('Qv.VchType', '采购发票', '2052', '采购发票');
-- An imported-currency receipt still estimated at the month's end.
INSERT INTO RdRecord01 (bRdFlag, cVouchType, cBusType, cWhCode, dDate, cCode, cRdCode, cDepCode, cVenCode, cAccounter, cExch_Name, iExchRate) VALUES (1, '01', '普通采购', '02', '{{YEAR}}-10-08', 'RK-USD', '101', '02', '0002', '张伟', '美元', 7.1);
INSERT INTO RdRecords01 (ID, cInvCode, iQuantity, iUnitCost, iPrice, iOriCost, iOriMoney, cbAccounter, dbKeepDate) SELECT ID, '0101003', 1, 17750, 17750, 2500, 2500, '张伟', '{{YEAR}}-10-31' FROM RdRecord01 WHERE cCode = 'RK-USD';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cVenCode, cInvCode, iAInQuantity, iInCost, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale)
  SELECT 1, h.cBusType, h.cCode, s.AutoID, h.ID, h.dDate, s.dbKeepDate, {{YEAR}}, 10, {{YEAR}}10, '01', h.cWhCode, h.cDepCode, h.cDepCode, h.cRdCode, h.cVenCode,
         s.cInvCode, s.iQuantity, s.iUnitCost, s.iPrice, '张伟', 1, 1, 0
  FROM RdRecord01 h JOIN RdRecords01 s ON s.ID = h.ID WHERE h.cCode = 'RK-USD';
-- A direct-shipment purchase invoice of 1,170.00 for 10 units, settled 1,000.00 with a 20.00 cash discount.
INSERT INTO PurBillVouch (cPBVCode, cPBVBillType, cBusType, cVenCode, cUnitCode, cExch_Name, cExchRate, bPayment, cPBVVerifier) VALUES ('ZY-0001', '01', '直运采购', '0003', '0003', '人民币', 1, 1, '张伟');
INSERT INTO PurBillVouchs (PBVID, cInvCode, iPBVQuantity, iMoney, iOriMoney, iTaxPrice, iOriTaxPrice, iSum, iOriSum, mNLostTax, iNLostQuan, dSDate, cbAccounter)
  SELECT PBVID, '0202001', 10, 1000, 1000, 170, 170, 1170, 1170, 0, 0, '{{YEAR}}-10-20', '张伟' FROM PurBillVouch WHERE cPBVCode = 'ZY-0001';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cAccDep, cDepCode, cVenCode, cInvCode, iAInQuantity, iInCost, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale)
  SELECT 1, '直运采购', h.cPBVCode, s.ID, h.PBVID, '{{YEAR}}-10-20', '{{YEAR}}-10-31', {{YEAR}}, 10, {{YEAR}}10, '25', '04', '04', h.cVenCode, s.cInvCode, 10, 100, 1000, '张伟', 0, 1, 0
  FROM PurBillVouch h JOIN PurBillVouchs s ON s.PBVID = h.PBVID WHERE h.cPBVCode = 'ZY-0001';
INSERT INTO Jq_CloseBill (cCoVouchType, cCoVouchID, cVouchType, cDigest, iAmount, iAmount_f, iExchRate, cExch_Name, dVouchDate, cDeptCode, cDwCode, cSSCode)
  VALUES ('01', 'ZY-0001', '49', '付款', 1000, 1000, 1, '人民币', '{{YEAR}}-10-25', '04', '0003', '1');
INSERT INTO Jq_Detail (iBVid, iFlag, cFlag, cCoVouchType, cCoVouchID, cDigest, iDAmount, iDAmount_f, iDAmount_s, iExchRate, cExch_Name, dVouchDate, cInvCode, cDeptCode, cDwCode, cSSCode)
  SELECT PBVID, 5, 'AP', '01', 'ZY-0001', '现金折扣', 20, 20, 0, 1, '人民币', '{{YEAR}}-10-25', '0202001', '04', '0003', '1' FROM PurBillVouch WHERE cPBVCode = 'ZY-0001';
-- Opening rows' item and account cells: an item class whose items are the inventories, and an
-- inventory account that asks for an item of class 00. Batch control (0102001), shelf life
-- in months (0102002), departments, persons and vendors are above.
INSERT INTO fitem (cItem_Class, cItem_Name, cItem_Text, cTable, cClassTable) VALUES ('10', '存货项目', '存货', 'INVENTORY', NULL);
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd, cOther, bItem, cAss_Item) VALUES ({{YEAR}}, '140303', '研发材料', 1, 'Qv', 1, '00');

-- ---------------------------------------------------------------------------
-- Standard parts: a dozen usable inventories to pick several at once in the opening window
-- ---------------------------------------------------------------------------

INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES ('0303', '标准件', 2);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303001', '六角螺栓', 'LS-M8', '0303', 'M8×30', 'LJLS', '03', '全月平均法', 1, 0.35);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303002', '六角螺栓', 'LS-M10', '0303', 'M10×40', 'LJLS', '03', '全月平均法', 1, 0.52);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303003', '六角螺母', 'LM-M8', '0303', 'M8', 'LJLM', '03', '全月平均法', 1, 0.12);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303004', '六角螺母', 'LM-M10', '0303', 'M10', 'LJLM', '03', '全月平均法', 1, 0.18);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303005', '平垫圈', 'DQ-8', '0303', 'φ8', 'PDQ', '03', '移动平均法', 1, 0.05);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303006', '弹簧垫圈', 'TH-8', '0303', 'φ8', 'THDQ', '03', '移动平均法', 1, 0.06);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303007', '内六角螺钉', 'NLJ-M6', '0303', 'M6×20', 'NLJ', '03', '先进先出法', 1, 0.28);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303008', '定位销', 'DWX-6', '0303', '6×30', 'DWX', '03', '先进先出法', 1, 0.40);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303009', '开口销', 'KKX-3', '0303', '3×25', 'KKX', '03', '先进先出法', 1, 0.03);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303010', '孔用挡圈', 'KDQ-30', '0303', 'φ30', 'KYDQ', '03', '全月平均法', 1, 0.45);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303011', '轴用挡圈', 'ZDQ-25', '0303', 'φ25', 'ZYDQ', '03', '全月平均法', 1, 0.42);
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bPurchase, iInvSPrice) VALUES ('0303012', '平键', 'PJ-8', '0303', '8×7×40', 'PJ', '03', '全月平均法', 1, 0.95);

-- ---------------------------------------------------------------------------
-- Standard costing: the default version that posting the openings asks for; no standard
-- prices yet, so the openings keep their own amounts
-- ---------------------------------------------------------------------------

INSERT INTO bw_CO_CoVersion (CoVersion, CoMonth, DefaultVer) VALUES ('DEMO-STD', 1, 1);

-- ---------------------------------------------------------------------------
-- Vouchers from every demo document: the standard-cost splits of the receipts (the inventory
-- line is the split's material amount), accounts for the cost elements, variance items and
-- direct shipments with their counters, and the direct-shipment invoice BL-ZC25 priced in full.
-- ---------------------------------------------------------------------------
INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES ({{YEAR}}, '500103', '标准成本转出', 1);
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fInvStdPrice)
  SELECT s.AutoID, s.iInCost, s.iAInPrice FROM Qv_Subsidiary s
  WHERE s.iYear = {{YEAR}} AND s.cVouType = '01' AND s.cPZID IS NULL
    AND NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_STSub t WHERE t.iQvSubID = s.AutoID);
-- The material issue CK-0001 and the transfer DB-0001 are costed at standard too: their split
-- carries the amount of the ledger row, which their inventory lines take.
INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost, fInvStdPrice)
  SELECT s.AutoID, COALESCE(s.iInCost, s.iOutCost), COALESCE(s.iAInPrice, s.iAOutPrice) FROM Qv_Subsidiary s
  WHERE s.iYear = {{YEAR}} AND s.cVouCode IN ('CK-0001', 'QT-0008', 'QT-0009') AND s.cPZID IS NULL
    AND NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_STSub t WHERE t.iQvSubID = s.AutoID);
UPDATE Qv_HeadSet SET cLaborStdCostCode = cInvHead, cManuFixStdCostCode = cInvHead, cManuVarStdCostCode = cInvHead, cOmCostCode = cInvHead,
    cLaborStdCostCode1 = cOutHead, cManuFixStdCostCode1 = cOutHead, cManuVarStdCostCode1 = cOutHead, cOmCostCode1 = cOutHead,
    cLaborStdCostCode2 = cEnDispHead, cManuFixStdCostCode2 = cEnDispHead, cManuVarStdCostCode2 = cEnDispHead, cOmCostCode2 = cEnDispHead,
    czyHead = COALESCE(czyHead, '1402'), cOiqtCode = '140401', cOiqtCode2 = '140401', imaterialfeeDifCode = '140401',
    cOutInvDifCode = '140401', cEnInvDifCode = '140401',
    fLaborCostEffRateDifCode = '140401', fLaborCostRateDifCode = '140401', fManuFixCostEffRateDifCode = '140401',
    fManuFixCostRateDifCode = '140401', fManuVarCostEffRateDifCode = '140401', fManuVarCostRateDifCode = '140401', fOmCostEDifCode = '140401',
    cOutLaborCostEffRateDifCode = '140401', cOutLaborCostRateDifCode = '140401', cOutManuFixCostEffRateDifCode = '140401',
    cOutManuFixCostRateDifCode = '140401', cOutManuVarCostEffRateDifCode = '140401', cOutManuVarCostRateDifCode = '140401',
    cOutOmCostEDifCode = '140401', cEnLaborCostEffRateDifCode = '140401', cEnLaborCostRateDifCode = '140401',
    cEnManuFixCostEffRateDifCode = '140401', cEnManuFixCostRateDifCode = '140401', cEnManuVarCostEffRateDifCode = '140401',
    cEnManuVarCostRateDifCode = '140401', cEnOmCostEDifCode = '140401'
  WHERE iYear = {{YEAR}};
UPDATE Qv_OppHead SET cOLaborStdCostCode = '500103', cOManuFixStdCostCode = '500103', cOManuVarStdCostCode = '500103', cOOmCostCode = '500103',
    cOiqtCode = '6401', cOPriceCode = '6401', fLaborCostEffRateDifCode = '6401', fLaborCostRateDifCode = '6401',
    fManuFixCostEffRateDifCode = '6401', fManuFixCostRateDifCode = '6401', fManuVarCostEffRateDifCode = '6401',
    fManuVarCostRateDifCode = '6401', fOmCostEDifCode = '6401'
  WHERE iYear = {{YEAR}} AND cOTaxRefundCode = '6401';
INSERT INTO bw_CO_InvCCode (cInvCCode, cType, iYear, cInvPrcDifCode, cInvVerDifCode, cOMCostDifCode) VALUES ('02', '1', {{YEAR}}, '140401', '140401', '140401');
INSERT INTO bw_CO_InvCCode (cInvCCode, cType, iYear, cInvPrcDifCode, cInvVerDifCode, cOMCostDifCode) VALUES ('03', '1', {{YEAR}}, '140402', '140402', '140402');
UPDATE PurBillVouch SET cExch_Name = '人民币', cExchRate = 1 WHERE cPBVCode = 'BL-ZC25';
UPDATE PurBillVouchs SET iOriMoney = 76, iTaxPrice = 0, iOriTaxPrice = 0, iSum = 76, iOriSum = 76 WHERE PBVID = 1109;
INSERT INTO bw_co_coverstdif (qv_AutoID, cType, fPriceDifChg, fQuanDifChg) SELECT AutoID, 1, 7, 0 FROM Qv_Subsidiary WHERE cVouCode = 'BL-JG22';
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '21', 1, 'cVouCode');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '22', 1, 'cVouCode');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '30', 1, 'cVouCode');
INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES ('Qv', '32', 1, 'cVouCode');
UPDATE Code SET bItem = 1, cAss_Item = 'ch' WHERE iYear = {{YEAR}} AND cCode = '140602';

-- The posted price adjustment behind the type-22 ledger row BL-JG22: its head and line, so that
-- document selection opens the voucher itself (the first voucher, before the two unposted ones).
INSERT INTO CostJustVouch (cCode, dCJVDate, cMemo, cMaker, cAccounter, dAccountDate, VT_ID, VouchType) VALUES ('BL-JG22', '{{YEAR}}-05-12', '原材料计划价调整', '张伟', '张伟', '{{YEAR}}-05-31', 5101, '22');
UPDATE CostJustVouch SET ID = AutoID WHERE cCode = 'BL-JG22';
INSERT INTO CostJustVouchs (ID, cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, iPrice, bRandom) SELECT ID, '02', '0201001', 14, 10, 10.5, 7, 0 FROM CostJustVouch WHERE cCode = 'BL-JG22';
-- Price-adjustment vouchers, not yet posted: planned prices of warehouse 06, retail prices of 07.
INSERT INTO CostJustVouch (cCode, dCJVDate, cMemo, cMaker, VT_ID, VouchType) VALUES ('0000000001', '{{YEAR}}-01-08', '配件仓计划价调整', '演示用户', 5101, '22');
INSERT INTO CostJustVouch (cCode, dCJVDate, cMemo, cMaker, VT_ID, VouchType) VALUES ('0000000002', '{{YEAR}}-01-12', '门市部售价调整', '演示用户', 5101, '22');
UPDATE CostJustVouch SET ID = AutoID WHERE ID IS NULL;
INSERT INTO CostJustVouchs (ID, cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, iPrice, bRandom) SELECT ID, '06', '0102003', 400, 12.5, 13, 200, 0 FROM CostJustVouch WHERE cCode = '0000000001';
INSERT INTO CostJustVouchs (ID, cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, iPrice, bRandom) SELECT ID, '06', '0301001', 60, 45, 44, -60, 0 FROM CostJustVouch WHERE cCode = '0000000001';
INSERT INTO CostJustVouchs (ID, cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, iPrice, bRandom) SELECT ID, '07', '0202001', 150, 88, 92, 600, 0 FROM CostJustVouch WHERE cCode = '0000000002';
INSERT INTO CostJustVouchs (ID, cUnitCode, cInvCode, iNum, iCJVBCost, iCJVACost, iPrice, bRandom) SELECT ID, '07', '0202002', 40, 268, 258, -400, 0 FROM CostJustVouch WHERE cCode = '0000000002';
INSERT INTO VoucherNumberCounter (CardNumber, cPrefix, iLast) VALUES ('Qv51', '', 2);
-- The year after the demo year, for its year opening: its periods, month ends and opening flag.
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 1, '{{NEXTYEAR}}-01-01', '{{NEXTYEAR}}-01-31', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 2, '{{NEXTYEAR}}-02-01', '{{NEXTYEAR}}-02-{{NEXTFEBEND}}', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 3, '{{NEXTYEAR}}-03-01', '{{NEXTYEAR}}-03-31', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 4, '{{NEXTYEAR}}-04-01', '{{NEXTYEAR}}-04-30', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 5, '{{NEXTYEAR}}-05-01', '{{NEXTYEAR}}-05-31', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 6, '{{NEXTYEAR}}-06-01', '{{NEXTYEAR}}-06-30', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 7, '{{NEXTYEAR}}-07-01', '{{NEXTYEAR}}-07-31', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 8, '{{NEXTYEAR}}-08-01', '{{NEXTYEAR}}-08-31', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 9, '{{NEXTYEAR}}-09-01', '{{NEXTYEAR}}-09-30', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 10, '{{NEXTYEAR}}-10-01', '{{NEXTYEAR}}-10-31', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 11, '{{NEXTYEAR}}-11-01', '{{NEXTYEAR}}-11-30', 0);
INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES ('001', {{NEXTYEAR}}, 12, '{{NEXTYEAR}}-12-01', '{{NEXTYEAR}}-12-31', 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 1, {{NEXTYEAR}}01, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 2, {{NEXTYEAR}}02, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 3, {{NEXTYEAR}}03, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 4, {{NEXTYEAR}}04, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 5, {{NEXTYEAR}}05, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 6, {{NEXTYEAR}}06, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 7, {{NEXTYEAR}}07, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 8, {{NEXTYEAR}}08, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 9, {{NEXTYEAR}}09, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 10, {{NEXTYEAR}}10, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 11, {{NEXTYEAR}}11, 0, 0, 0);
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 12, {{NEXTYEAR}}12, 0, 0, 0);
INSERT INTO AccInformation_Year (cSysID, cName, cCaption, cType, cValue, cDefault, iYear, bVisible, bEnable) VALUES ('Qv', 'OpenAccFlag', '存货核算开账标志_0未开帐_1开账_2调整开账', 'integer', '0', '0', {{NEXTYEAR}}, 1, 1);

-- ---------------------------------------------------------------------------
-- Reconciliation: the accounts of the vouchered ledger rows, an estimated receipt vouchered in
-- the first month, and the general ledger's balances of the first months. They agree but for
-- one account per summary: the difference account 140401 has 5.00 more on the ledger's debit in
-- month 1, the estimate account 220202 12.00 more credit in month 2, and the goods-shipped
-- account 140601 opens the year with the 86,000.00 that the costing side holds in an opening
-- row without account (its August invoice agrees).
-- ---------------------------------------------------------------------------
UPDATE Qv_Subsidiary SET cInvHead = '140301', cDifHead = '140401' WHERE iYear = {{YEAR}} AND cVouCode = 'RK-PZ' AND cPZID IS NOT NULL;
UPDATE Qv_Subsidiary SET cInvHead = '141102' WHERE iYear = {{YEAR}} AND cVouType = '01' AND cInvCode = '0302001' AND cPZID IS NOT NULL;
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cInvCode, iAInQuantity, iInCost, iAInPrice, cAccounter, bFlag, bMoneyFlag, bSale, cInvHead, cOppHead, cPZID) VALUES (1, '普通采购', 'RK-ZG', '{{YEAR}}-01-20', '{{YEAR}}-01-31', {{YEAR}}, 1, {{YEAR}}01, '01', '01', '0101002', 10, 4.9, 49, '张伟', 1, 1, 0, '140301', '220202', '记-0001');
UPDATE Qv_EnSubsidiary SET cOutHead = '140601' WHERE iYear = {{YEAR}} AND cVouCode = 'FP-X001' AND cPZID IS NOT NULL;
INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) VALUES ({{YEAR}}, '140301', 1, '借', 0, 0, 175, 0, 40, 0);
INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) VALUES ({{YEAR}}, '140401', 1, '借', 0, 0, 5, 0, 0, 0);
INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) VALUES ({{YEAR}}, '141102', 2, '借', 0, 0, 130, 0, 20, 0);
INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) VALUES ({{YEAR}}, '220202', 1, '贷', 0, 0, 0, 49, 0, 10);
INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) VALUES ({{YEAR}}, '220202', 2, '贷', 0, 0, 0, 12, 0, 0);
INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) VALUES ({{YEAR}}, '140601', 1, '借', 86000, 1, 0, 0, 0, 0);
INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) VALUES ({{YEAR}}, '140601', 8, '借', 0, 0, 0, 98000, 0, 1);
INSERT INTO Dz_AccSum (iYear, cCode, iPeriod, cBegind_c, mb, nb_s, md, mc, nd_s, nc_s) VALUES ({{YEAR}}, '140602', 7, '借', 0, 0, 0, -8, 0, 0);
-- The general ledger's vouchers behind those balances: the costing module's vouchers of the
-- January receipts, the February gloves, the July consignment credit adjustment and the August
-- instalment invoice, each under the mark
-- its ledger rows carry, and two vouchers entered in the general ledger itself that make the
-- differences (5.00 on 140401 in January, 12.00 on 220202 in February). All posted.
INSERT INTO Oq_SubSys (cSub_ID, cSub_Name) VALUES ('Qv', '存货核算'), ('Dz', '总账'), ('Jq', '应付款管理');
INSERT INTO dz_AccVouch (iYear, iPeriod, cSign, iNo_Id, inid, dBill_Date, cCode, cDigest, md, mc, nd_s, nc_s, cSup_ID, cOutNo_Id, cOutSysName, cOutBillSign, iFlag, iBook, cBook, cBill)
VALUES ({{YEAR}}, 1, '记', 1, 1, '{{YEAR}}-01-31', '140301', '采购入库单 RK-PZ', 126, 0, 30, 0, NULL, '记-0001', 'Qv', '01', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 1, '记', 1, 2, '{{YEAR}}-01-31', '140301', '暂估入库 RK-ZG', 49, 0, 10, 0, NULL, '记-0001', 'Qv', '01', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 1, '记', 1, 3, '{{YEAR}}-01-31', '220202', '暂估入库 RK-ZG', 0, 49, 0, 10, NULL, '记-0001', 'Qv', '01', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 1, '记', 1, 4, '{{YEAR}}-01-31', '220201', '采购入库单 RK-PZ', 0, 126, 0, 0, '0001', '记-0001', 'Qv', '01', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 1, '记', 2, 1, '{{YEAR}}-01-31', '140401', '材料成本差异调整', 5, 0, 0, 0, NULL, NULL, NULL, NULL, 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 1, '记', 2, 2, '{{YEAR}}-01-31', '220201', '材料成本差异调整', 0, 5, 0, 0, '0001', NULL, NULL, NULL, 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 2, '记', 1, 1, '{{YEAR}}-02-28', '141102', '采购入库单 RK-0001', 130, 0, 20, 0, NULL, '记-0201', 'Qv', '01', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 2, '记', 1, 2, '{{YEAR}}-02-28', '220201', '采购入库单 RK-0001', 0, 130, 0, 0, '0001', '记-0201', 'Qv', '01', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 2, '记', 2, 1, '{{YEAR}}-02-28', '220201', '暂估应付款调整', 12, 0, 0, 0, '0001', NULL, NULL, NULL, 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 2, '记', 2, 2, '{{YEAR}}-02-28', '220202', '暂估应付款调整', 0, 12, 0, 0, NULL, NULL, NULL, NULL, 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 7, '记', 1, 1, '{{YEAR}}-07-31', '6401', '委托代销贷方调整 TZ-0701', -8, 0, 0, 0, NULL, '记-0701', 'Qv', '66', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 7, '记', 1, 2, '{{YEAR}}-07-31', '140602', '委托代销贷方调整 TZ-0701', 0, -8, 0, 0, NULL, '记-0701', 'Qv', '66', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 8, '记', 1, 1, '{{YEAR}}-08-31', '6401', '分期收款发票 FP-X001', 98000, 0, 0, 0, NULL, '记-0002', 'Qv', '26', 0, 1, '张伟', '张伟'),
       ({{YEAR}}, 8, '记', 1, 2, '{{YEAR}}-08-31', '140601', '分期收款发票 FP-X001', 0, 98000, 0, 1, NULL, '记-0002', 'Qv', '26', 0, 1, '张伟', '张伟');
-- Itemized reports: itemized accounting from the year's start, a two-grade class tree of
-- cost items, and every ledger row of the year split into material (70%), labour (20%) and
-- overhead (the rest), so that both itemized summaries show rows.
-- ---------------------------------------------------------------------------
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'dFxStartDate', '分项核算启用日期', '{{YEAR}}-01-01', '', 'date') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO Kj_FxClassDef (iFxCID, cFxCCode, cfxCName, iGrade) VALUES (9001, '01', '直接材料', 1);
INSERT INTO Kj_FxClassDef (iFxCID, cFxCCode, cfxCName, iGrade) VALUES (9002, '0101', '主要材料', 2);
INSERT INTO Kj_FxClassDef (iFxCID, cFxCCode, cfxCName, iGrade) VALUES (9003, '02', '直接人工', 1);
INSERT INTO Kj_FxClassDef (iFxCID, cFxCCode, cfxCName, iGrade) VALUES (9004, '03', '制造费用', 1);
INSERT INTO Kj_FxDef (iFxID, cFxCode, cFxName, iFxDefault, cFxCID) VALUES (9001, 'FX01', '材料费', 0, 9002);
INSERT INTO Kj_FxDef (iFxID, cFxCode, cFxName, iFxDefault, cFxCID) VALUES (9002, 'FX02', '人工费', 0, 9003);
INSERT INTO Kj_FxDef (iFxID, cFxCode, cFxName, iFxDefault, cFxCID) VALUES (9003, 'FX03', '制造费', 0, 9004);
INSERT INTO Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, iItemInPrice, iItemOutQuantity, iItemOutPrice)
  SELECT AutoID, 9001, 9001, bRdFlag, iYear, iMonth,
         CASE WHEN bRdFlag = 1 THEN iAInQuantity END, CASE WHEN bRdFlag = 1 THEN round(COALESCE(iAInPrice, 0) * 0.7, 2) END,
         CASE WHEN bRdFlag = 0 THEN iAOutQuantity END, CASE WHEN bRdFlag = 0 THEN round(COALESCE(iAOutPrice, 0) * 0.7, 2) END
  FROM Qv_Subsidiary WHERE iYear = {{YEAR}} AND bRdFlag IN (0, 1);
INSERT INTO Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, iItemInPrice, iItemOutQuantity, iItemOutPrice)
  SELECT AutoID, 9002, 9002, bRdFlag, iYear, iMonth,
         CASE WHEN bRdFlag = 1 THEN iAInQuantity END, CASE WHEN bRdFlag = 1 THEN round(COALESCE(iAInPrice, 0) * 0.2, 2) END,
         CASE WHEN bRdFlag = 0 THEN iAOutQuantity END, CASE WHEN bRdFlag = 0 THEN round(COALESCE(iAOutPrice, 0) * 0.2, 2) END
  FROM Qv_Subsidiary WHERE iYear = {{YEAR}} AND bRdFlag IN (0, 1);
INSERT INTO Qv_Subsidiary_Item (iSubID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, iItemInPrice, iItemOutQuantity, iItemOutPrice)
  SELECT AutoID, 9003, 9003, bRdFlag, iYear, iMonth,
         CASE WHEN bRdFlag = 1 THEN iAInQuantity END,
         CASE WHEN bRdFlag = 1 THEN COALESCE(iAInPrice, 0) - round(COALESCE(iAInPrice, 0) * 0.7, 2) - round(COALESCE(iAInPrice, 0) * 0.2, 2) END,
         CASE WHEN bRdFlag = 0 THEN iAOutQuantity END,
         CASE WHEN bRdFlag = 0 THEN COALESCE(iAOutPrice, 0) - round(COALESCE(iAOutPrice, 0) * 0.7, 2) - round(COALESCE(iAOutPrice, 0) * 0.2, 2) END
  FROM Qv_Subsidiary WHERE iYear = {{YEAR}} AND bRdFlag IN (0, 1);
-- Specific identification in warehouse 05 as its documents imply: each issue names the receipt
-- it took from (cBatchCode holds the receipt row's AutoID) with its link, the period-end receipt
-- covers both dispatches, and the quantity-less adjustments of the voucher-line builders sit in
-- the moving-average store, since a specific-identification layer is a receipt with quantity.
UPDATE Qv_Subsidiary SET iAInQuantity = 2 WHERE iYear = {{YEAR}} AND cVouCode = 'BL-QM30';
UPDATE Qv_Subsidiary SET cWhCode = '02' WHERE iYear = {{YEAR}} AND cVouCode IN ('BL-TZ20', 'BL-CY21', 'BL-JG22');
UPDATE Qv_Subsidiary SET cBatchCode = (SELECT CAST(r.AutoID AS VARCHAR(30)) FROM Qv_Subsidiary r WHERE r.iYear = {{YEAR}} AND r.cVouType = '34' AND r.cVouCode = 'QC0501')
  WHERE iYear = {{YEAR}} AND cVouCode = 'BL-CK01';
UPDATE Qv_Subsidiary SET cBatchCode = (SELECT CAST(r.AutoID AS VARCHAR(30)) FROM Qv_Subsidiary r WHERE r.iYear = {{YEAR}} AND r.cVouCode = 'BL-QM30')
  WHERE iYear = {{YEAR}} AND cVouCode IN ('BL-FH05', 'BL-WT06');
UPDATE Qv_Subsidiary SET cBatchCode = (SELECT CAST(r.AutoID AS VARCHAR(30)) FROM Qv_Subsidiary r WHERE r.iYear = {{YEAR}} AND r.cVouCode = 'BL-ZC25')
  WHERE iYear = {{YEAR}} AND cVouCode = 'BL-ZY32';
INSERT INTO Qv_Individual (iYear, cInvCode, cInID, cOutId, cOutVouType, cQuantity, cVouType)
  SELECT {{YEAR}}, cInvCode, CAST(cBatchCode AS INTEGER), ID, cVouType, iAOutQuantity, 0 FROM Qv_Subsidiary
  WHERE iYear = {{YEAR}} AND cVouCode IN ('BL-CK01', 'BL-FH05', 'BL-WT06', 'BL-ZY32');
-- Year opening bookkeeping: period 0 of the next year (closed by the opening), a receipt of
-- December still estimated at the year's end and a December false return of the same item,
-- both vouchered already (the workbench lists neither).
INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES ({{NEXTYEAR}}, 0, {{NEXTYEAR}}00, 0, 0, 0);
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, cVenCode, iAInQuantity, iInCost, iAInPrice, cAccounter, cMaker, bFlag, bMoneyFlag, bSale, cOppHead, cPZID) VALUES (1, '普通采购', 'ZG1201', 991201, '{{YEAR}}-12-28', '{{YEAR}}-12-28', {{YEAR}}, 12, {{YEAR}}12, '01', '01', '05', '0101001', '140301', '0001', 100, 4.3, 430, '演示用户', '演示用户', 1, 1, 0, '220202', '记-0001');
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cInvCode, cInvHead, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, cMaker, bFlag, bMoneyFlag, bSale, cPZID) VALUES (0, '假退料', 'JT1201', 991202, '{{YEAR}}-12-30', '{{YEAR}}-12-30', {{YEAR}}, 12, {{YEAR}}12, '11', '01', '05', '0101001', '140301', -10, 4.2, -42, '演示用户', '演示用户', 0, 1, 0, '记-0001');
-- Goods-shipped openings at standard cost: an inventory of their own (so no other document
-- or voucher reads it) set up as a configured part with a price in the default version
-- "DEMO-STD", an instalment and a consignment opening of it, and their splits and element
-- amounts as the fetch writes them while the split is not kept.
-- ---------------------------------------------------------------------------
INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cInvMnemCode, cComunitCode, cValueType, bSelf) VALUES ('0201003', '平面磨床', 'M7130', '0201', 'M7130/1000', 'PMMC', '04', '个别计价法', 1);
INSERT INTO bas_part (InvCode) VALUES ('0201003');
INSERT INTO bw_CO_InvStdPrice (iPartId, CoVersion, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost)
  SELECT PartId, 'DEMO-STD', 52000, 6000, 3000, 2000, 0 FROM bas_part WHERE InvCode = '0201003';
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cSrcVouType, cWhCode, cAccDep, cCusCode, cInvCode,
    iAOutQuantity, iAInQuantity, iCalQuantity, iOutCost, iAOutPrice, MatilCostE, MatilCostE1, fOutLaborStdCostE, LaborStdCostE, LaborStdCostE1,
    fOutManuFixStdCostE, ManuFixStdCostE, ManuFixStdCostE1, fOutManuVarStdCostE, ManuVarStdCostE, ManuVarStdCostE1, fOutOmCostE, OmCostE, OmCostE1,
    iAInPrice, iInCost, iCalPrice, iCalUnitCost, isoutquantity, isoutmoney, bMoneyFlag, bSale)
  VALUES (1, '分期收款', 'FH0002', '{{PREVYEAR}}-11-20', {{YEAR}}, 0, {{YEAR}}00, '05', '05', '05', '04', '0001', '0201003',
    3, 2, 2, 52000, 156000, 52000, 104000, 18000, 6000, 12000, 9000, 3000, 6000, 6000, 2000, 4000, 0, 0, 0,
    126000, 63000, 126000, 63000, 0, 0, 1, 1);
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cSrcVouType, cWhCode, cAccDep, cCusCode, cInvCode,
    iAOutQuantity, iAInQuantity, iCalQuantity, iOutCost, iAOutPrice, MatilCostE, MatilCostE1, fOutLaborStdCostE, LaborStdCostE, LaborStdCostE1,
    fOutManuFixStdCostE, ManuFixStdCostE, ManuFixStdCostE1, fOutManuVarStdCostE, ManuVarStdCostE, ManuVarStdCostE1, fOutOmCostE, OmCostE, OmCostE1,
    iAInPrice, iInCost, iCalPrice, iCalUnitCost, isoutquantity, isoutmoney, bMoneyFlag, bSale)
  VALUES (1, '委托代销', 'WT0001', '{{PREVYEAR}}-12-05', {{YEAR}}, 0, {{YEAR}}00, '06', '06', '05', '04', '0002', '0201003',
    1, 1, 1, 52000, 52000, 0, 52000, 6000, 0, 6000, 3000, 0, 3000, 2000, 0, 2000, 0, 0, 0,
    63000, 63000, 63000, 63000, 0, 0, 1, 1);
INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, fInvStdCost, fLaborStdCost, fManuFixCost, fManuVarCost, fOmCost,
    fInvStdPrice, fLaborStdPrice, fManuFixPrice, fManuVarPrice, fOmPrice, dCreateDate)
  SELECT e.AutoID, 52000, 6000, 3000, 2000, 0, e.iAInQuantity * 52000, e.iAInQuantity * 6000, e.iAInQuantity * 3000, e.iAInQuantity * 2000, 0,
    '{{PREVYEAR}}-12-31'
  FROM Qv_EnSubsidiary e WHERE e.iYear = {{YEAR}} AND e.iMonth = 0 AND e.cInvCode = '0201003';
-- The sales documents those openings and FH0001 were fetched from, marked as the fetch marks
-- them, so that "Clear" then "Getcount" rebuild them: two instalment dispatches (FH0002 invoiced
-- in part by a checked invoice) and a consignment dispatch, all before the costing start.
INSERT INTO DispatchList (cDLCode, cVouchType, cBusType, dDate, cDepCode, cCusCode, cMaker, cAccounter) VALUES ('FH0001', '05', '分期收款', '{{PREVYEAR}}-12-15', '04', '0001', '演示用户', '演示用户');
INSERT INTO DispatchList (cDLCode, cVouchType, cBusType, dDate, cDepCode, cCusCode, cMaker, cAccounter) VALUES ('FH0002', '05', '分期收款', '{{PREVYEAR}}-11-20', '04', '0001', '演示用户', '演示用户');
INSERT INTO DispatchList (cDLCode, cVouchType, cBusType, dDate, cDepCode, cCusCode, cMaker, cAccounter) VALUES ('WT0001', '06', '委托代销', '{{PREVYEAR}}-12-05', '04', '0002', '演示用户', '演示用户');
INSERT INTO DispatchLists (DLID, cWhCode, cInvCode, iQuantity, bQvCreateBill, cbAccounter) SELECT DLID, '05', '0201001', 1, 0, '演示用户' FROM DispatchList WHERE cDLCode = 'FH0001';
INSERT INTO DispatchLists (DLID, cWhCode, cInvCode, iQuantity, bQvCreateBill, cbAccounter) SELECT DLID, '05', '0201003', 3, 0, '演示用户' FROM DispatchList WHERE cDLCode = 'FH0002';
INSERT INTO DispatchLists (DLID, cWhCode, cInvCode, iQuantity, bQvCreateBill, cbAccounter) SELECT DLID, '05', '0201003', 1, 0, '演示用户' FROM DispatchList WHERE cDLCode = 'WT0001';
INSERT INTO SaleBillVouch (cSBVCode, cVouchType, cBusType, dDate, cChecker, cAccounter) VALUES ('FP0002', '26', '分期收款', '{{PREVYEAR}}-12-10', '演示用户', '演示用户');
INSERT INTO SaleBillVouchs (SBVID, cInvCode, iQuantity, iDLsID, cbAccounter)
  SELECT b.SBVID, '0201003', 1, l.iDLsID, '演示用户' FROM SaleBillVouch b, DispatchLists l JOIN DispatchList h ON h.DLID = l.DLID
  WHERE b.cSBVCode = 'FP0002' AND h.cDLCode = 'FH0002';
UPDATE AccInformation SET cValue = 'TRUE' WHERE cSysID = 'Qv' AND cName IN ('cGetDataFqsk', 'cGetDataWtdx');
-- Goods-shipped openings in further classes, so that the goods-shipped summaries of both modes
-- roll up classes of two grades: an instalment opening of bought-in goods (02 / 0202) and a
-- consignment opening of raw material (01 / 0101), each at a unit cost that is no whole number.
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, dVouDate, iYear, iMonth, cVouType, cWhCode, cAccDep, cCusCode, cInvCode, iAOutQuantity, iAInQuantity, iInCost, iAInPrice) VALUES (1, '分期收款', 'FH0003', '{{PREVYEAR}}-12-18', {{YEAR}}, 0, '05', '07', '04', '0001', '0202001', 12, 12, 83.33, 1000);
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, dVouDate, iYear, iMonth, cVouType, cWhCode, cAccDep, cCusCode, cInvCode, iAOutQuantity, iAInQuantity, iInCost, iAInPrice) VALUES (1, '委托代销', 'WT0002', '{{PREVYEAR}}-12-08', {{YEAR}}, 0, '06', '01', '04', '0002', '0101002', 3, 3, 1066.67, 3200);

-- ---------------------------------------------------------------------------
-- Itemized adjustment vouchers: the year's itemized opening counts as posted, item details of
-- the cost items (material counts quantity, labour does not), and two vouchers whose lines split
-- their amounts into cost items.
-- ---------------------------------------------------------------------------
INSERT INTO AccInformation_Year (cSysID, cName, cCaption, cType, cValue, cDefault, iYear, bVisible, bEnable) VALUES ('Qv', 'IsFxAccount', '分项期初是否记账', 'integer', '1', '0', {{YEAR}}, 1, 1) ON CONFLICT (cSysID, cName, iYear) DO UPDATE SET cValue = '1';
INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode, bCalQua) VALUES (9101, 9001, '0101001', 1);
INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode, bCalQua) VALUES (9102, 9002, '0101001', 0);
INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode, bCalQua) VALUES (9103, 9001, '0101002', 1);
INSERT INTO JustInVouch (ID, cJVCode, dJVDate, cVouchType, cBusType, cWhCode, cDepCode, cMaker, cJVMemo, cSysBarCode, bSale, dnmaketime) VALUES (1201, 'FXTZ0001', '{{YEAR}}-06-15', '21', '分项调整', '01', '0101', '演示用户', '材料分项调整', 'FXTZ0001', 0, '{{YEAR}}-06-15');
INSERT INTO JustInVouch (ID, cJVCode, dJVDate, cVouchType, cBusType, cWhCode, cDepCode, cMaker, cSysBarCode, bSale, dnmaketime) VALUES (1202, 'FXTZ0002', '{{YEAR}}-06-20', '21', '分项调整', '01', '0101', '演示用户', 'FXTZ0002', 0, '{{YEAR}}-06-20');
INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode, iJVPrice) VALUES (1201, 1201, 'FXTZ0001', '0101001', 300);
INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode, iJVPrice) VALUES (1202, 1201, 'FXTZ0001', '0101002', 120);
INSERT INTO JustInVouchs (AutoID, ID, cJVCode, cInvCode, iJVPrice) VALUES (1203, 1202, 'FXTZ0002', '0101001', -50);
INSERT INTO Qv_JustInvouchs_Item (iJustAutoID, iItemID, iItemDetailID, iPrice, iquantity) VALUES (1201, 9001, 9101, 200, 10);
INSERT INTO Qv_JustInvouchs_Item (iJustAutoID, iItemID, iItemDetailID, iPrice) VALUES (1201, 9002, 9102, 100);
INSERT INTO Qv_JustInvouchs_Item (iJustAutoID, iItemID, iItemDetailID, iPrice, iquantity) VALUES (1202, 9001, 9103, 120, 4);
INSERT INTO Qv_JustInvouchs_Item (iJustAutoID, iItemID, iItemDetailID, iPrice) VALUES (1203, 9002, 9102, -50);


-- Digest fields of purchase receipts (with the named head item 1) and of other issues.
INSERT INTO Qv_MemoSet (cVouchType, cFieldName, cFieldOrder, cFieldDesc) VALUES
  ('01', 'cvouchname', '1', '单据类型'), ('01', 'cVouCode', '2', '单据号'), ('01', 'cvenname', '3', '供应商'),
  ('01', 'cDefine1', '4', '合同号  [Zk1]'),
  ('09', 'cvouchname', '1', '单据类型'), ('09', 'cDepName', '2', '核算部门');

-- Itemized adjustment numbering: FXTZ0001 and FXTZ0002 are taken, the next proposal is FXTZ0003;
-- the identities go on after the explicit keys of the demo's adjustment vouchers.
INSERT INTO VoucherNumberCounter (CardNumber, cPrefix, iLast) VALUES ('0402', 'FXTZ', 2);
{{POSTGRESQL_ONLY}} SELECT setval(pg_get_serial_sequence('justinvouch', 'id'), COALESCE((SELECT max(ID) FROM JustInVouch), 0) + 1, false);
{{POSTGRESQL_ONLY}} SELECT setval(pg_get_serial_sequence('justinvouchs', 'autoid'), COALESCE((SELECT max(AutoID) FROM JustInVouchs), 0) + 1, false);
-- ---------------------------------------------------------------------------
-- What opening the next year carries: an instalment dispatch of 4 with one invoiced and a
-- consignment dispatch not settled (both still open), a direct-sale order line ordered 5 and
-- billed 3 with its purchase and sale, a direct sale outside orders whose tied purchase covers
-- 3 of its 5, and the other account set-ups of the year.
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, InID, iSrcID, OutID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cSrcVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAInQuantity, iInCost, iAInPrice, iCalQuantity, iCalUnitCost, iCalPrice, cAccounter, cPZID, bMoneyFlag, bSale)
  VALUES (1, '分期收款', 'FH-0901', 9101, 9101, 9101, '{{YEAR}}-09-10', '{{YEAR}}-09-30', {{YEAR}}, 9, {{YEAR}}09, '05', '05', '05', '04', '04', '201', '0201001', '0001', 4, 86000, 344000, 4, 86000, 344000, '张伟', '记-0901', 1, 1),
         (1, '委托代销', 'WT-0903', 9103, 9103, 9103, '{{YEAR}}-09-20', '{{YEAR}}-09-30', {{YEAR}}, 9, {{YEAR}}09, '06', '06', '05', '04', '04', '201', '0201001', '0002', 2, 86000, 172000, 2, 86000, 172000, '张伟', '记-0903', 1, 1);
INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, InID, iSrcID, OutID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cSrcVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cCusCode, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, cPZID, bMoneyFlag, bSale)
  VALUES (0, '分期收款', 'FP-0902', 9102, 9101, 9102, '{{YEAR}}-10-08', '{{YEAR}}-10-31', {{YEAR}}, 10, {{YEAR}}10, '26', '05', '05', '04', '04', '201', '0201001', '0001', 1, 86000, 86000, '张伟', '记-0902', 1, 1);
INSERT INTO Fz_somain (cBusType) VALUES ('直运销售');
INSERT INTO Fz_sodetails (id, cInvCode, iQuantity, fPurBillQty) SELECT MAX(id), '0202001', 5, 3 FROM Fz_somain WHERE cBusType = '直运销售';
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cVenCode, cCusCode, cBillCode, iAInQuantity, iInCost, iAInPrice, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, cPZID, bFlag, bMoneyFlag, bSale, isaleordersid)
  SELECT 1, '直运采购', 'ZY-0911', 9111, '{{YEAR}}-11-05', '{{YEAR}}-11-30', {{YEAR}}, 11, {{YEAR}}11, '25', NULL, '04', '04', '101', '0202001', '0001', NULL, NULL, 3, 100, 300, NULL, NULL, NULL, '张伟', '记-0911', 0, 1, 0, MAX(iSOsID)
  FROM Fz_sodetails WHERE cInvCode = '0202001' AND iQuantity = 5;
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cVenCode, cCusCode, cBillCode, iAInQuantity, iInCost, iAInPrice, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, cPZID, bFlag, bMoneyFlag, bSale, isaleordersid)
  SELECT 0, '直运销售', 'ZX-0912', 9112, '{{YEAR}}-11-05', '{{YEAR}}-11-30', {{YEAR}}, 11, {{YEAR}}11, '26', NULL, '04', '04', '201', '0202001', NULL, '0001', NULL, NULL, NULL, NULL, 3, 130, 390, '张伟', '记-0912', 0, 1, 1, MAX(iSOsID)
  FROM Fz_sodetails WHERE cInvCode = '0202001' AND iQuantity = 5;
INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cVouCode, ID, dVouDate, dKeepDate, iYear, iMonth, iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, cVenCode, cCusCode, cBillCode, iAInQuantity, iInCost, iAInPrice, iAOutQuantity, iOutCost, iAOutPrice, cAccounter, cPZID, bFlag, bMoneyFlag, bSale, isaleordersid)
  VALUES (0, '直运销售', 'ZX-0921', 9121, '{{YEAR}}-11-05', '{{YEAR}}-11-30', {{YEAR}}, 11, {{YEAR}}11, '26', NULL, '04', '04', '201', '0202001', NULL, '0001', '9121', NULL, NULL, NULL, 5, 130, 650, '张伟', '记-0921', 0, 1, 1, NULL),
         (1, '直运采购', 'ZY-0922', 9122, '{{YEAR}}-11-05', '{{YEAR}}-11-30', {{YEAR}}, 11, {{YEAR}}11, '25', NULL, '04', '04', '101', '0202001', '0001', NULL, '9121', 3, 100, 300, NULL, NULL, NULL, '张伟', '记-0922', 0, 1, 0, NULL);
UPDATE Qv_OtherAcountSet SET ExciseTaxHead = '222102', CustomsDutyHead = '222103' WHERE iYear = {{YEAR}};
-- ---------------------------------------------------------------------------
-- Itemized opening from April: the item details the year's splits name, mapped by cost
-- accounting to expense details of every period, and the itemized start moved to April, so that
-- the itemized opening is the stock at April's start held in the opening copy with its split
-- (material 70%, labour 20%, overhead the rest), as a fetch and a split leave it; the stock of
-- the warehouses valued by layers stays out of it, as the fetch leaves it out.
-- ---------------------------------------------------------------------------
UPDATE AccInformation SET cValue = '{{YEAR}}-04-01' WHERE cSysID = 'Qv' AND cName = 'dFxStartDate';
INSERT INTO Kj_AmoTypeName (cAmoType, localid, cAmoTypeName) VALUES ('0', 'zh-CN', '存货'), ('1', 'zh-CN', '费用');
INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode, cAmoType, cAmoID, bCalQua) VALUES (9001, 9001, '', '1', 'E01', 1);
INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode, cAmoType, cAmoID, bCalQua) VALUES (9002, 9002, '', '1', 'E02', 0);
INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode, cAmoType, cAmoID, bCalQua) VALUES (9003, 9003, '', '1', 'E03', 0);
INSERT INTO Kj_CostExpDetail_Period (cAmoID, cAmoType, cAmoName, iPeriod)
  SELECT e.column1, '1', e.column2, CAST({{YEAR}} * 100 + m.column1 AS VARCHAR(10))
  FROM (VALUES ('E01', '材料费用'), ('E02', '人工费用'), ('E03', '制造费用')) e
  CROSS JOIN (VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9), (10), (11), (12)) m;
INSERT INTO Qv_Subsidiary_QC (bRdFlag, dVouDate, dKeepDate, iYear, iMonth, cVouType, cWhCode, cInvCode, cInvHead, cFree1, cFree2, cFree3, cFree4,
    cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, cBatchQv, iAInQuantity, iInCost, iAInPrice, cMaker, cPZID)
  SELECT 1, '{{YEAR}}-03-31', '{{YEAR}}-04-01', {{YEAR}}, 0, '34', g.cWhCode, g.cInvCode, g.cInvHead, g.f1, g.f2, g.f3, g.f4, g.f5, g.f6, g.f7, g.f8,
         g.f9, g.f10, g.b, g.q, CASE WHEN g.q = 0 THEN 0 ELSE round(g.m / g.q, 4) END, g.m, '演示用户', '0'
  FROM (SELECT s.cWhCode AS cWhCode, s.cInvCode AS cInvCode, s.cInvHead AS cInvHead, NULLIF(s.cFree1, '') AS f1, NULLIF(s.cFree2, '') AS f2,
               NULLIF(s.cFree3, '') AS f3, NULLIF(s.cFree4, '') AS f4, NULLIF(s.cFree5, '') AS f5, NULLIF(s.cFree6, '') AS f6,
               NULLIF(s.cFree7, '') AS f7, NULLIF(s.cFree8, '') AS f8, NULLIF(s.cFree9, '') AS f9, NULLIF(s.cFree10, '') AS f10,
               NULLIF(s.cBatchQv, '') AS b, round(SUM(COALESCE(s.iAInQuantity, 0) - COALESCE(s.iAOutQuantity, 0)), 2) AS q,
               SUM(round(COALESCE(s.iAInPrice, 0) - COALESCE(s.iAOutPrice, 0), 2)) AS m
        FROM Qv_Subsidiary s JOIN Warehouse w ON w.cWhCode = s.cWhCode JOIN Inventory i ON i.cInvCode = s.cInvCode
        WHERE s.iYear = {{YEAR}} AND s.iMonth BETWEEN 0 AND 3 AND (s.iMonth > 0 OR s.cVouType = '34')
          AND w.cWhValueStyle NOT IN ('个别计价法', '先进先出法', '后进先出法')
        GROUP BY s.cWhCode, s.cInvCode, s.cInvHead, NULLIF(s.cFree1, ''), NULLIF(s.cFree2, ''), NULLIF(s.cFree3, ''), NULLIF(s.cFree4, ''),
                 NULLIF(s.cFree5, ''), NULLIF(s.cFree6, ''), NULLIF(s.cFree7, ''), NULLIF(s.cFree8, ''), NULLIF(s.cFree9, ''),
                 NULLIF(s.cFree10, ''), NULLIF(s.cBatchQv, '')) g
  WHERE g.q <> 0 OR g.m <> 0;
INSERT INTO Qv_Subsidiary_QC_Item (iSubQCID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, iItemInPrice)
  SELECT AutoID, 9001, 9001, 1, iYear, 0, iAInQuantity, round(iAInPrice * 0.7, 2) FROM Qv_Subsidiary_QC WHERE iYear = {{YEAR}} AND cVouType = '34';
INSERT INTO Qv_Subsidiary_QC_Item (iSubQCID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, iItemInPrice)
  SELECT AutoID, 9002, 9002, 1, iYear, 0, iAInQuantity, round(iAInPrice * 0.2, 2) FROM Qv_Subsidiary_QC WHERE iYear = {{YEAR}} AND cVouType = '34';
INSERT INTO Qv_Subsidiary_QC_Item (iSubQCID, iItemID, iItemDetailID, bRdFlag, iYear, iMonth, iItemInQuantity, iItemInPrice)
  SELECT AutoID, 9003, 9003, 1, iYear, 0, iAInQuantity, iAInPrice - round(iAInPrice * 0.7, 2) - round(iAInPrice * 0.2, 2)
  FROM Qv_Subsidiary_QC WHERE iYear = {{YEAR}} AND cVouType = '34';

-- ---------------------------------------------------------------------------
-- Cost-accounting maps of the inventories in the itemized opening, so that an automatic split
-- works on the demo: each takes material (the inventory itself), labour and overhead 7:2:1. The
-- inventory of the largest code in the opening copy is left without a map, so that a split
-- reports it in the error list.
-- ---------------------------------------------------------------------------
INSERT INTO Inventory_Sub (cInvSubCode) SELECT cInvCode FROM Inventory WHERE cInvCode NOT IN (SELECT cInvSubCode FROM Inventory_Sub);
INSERT INTO Kj_FxMapExpDID (iFxDID, iFxID, cInvCode, cAmoType, cAmoID, bCalQua, fRCost, fRQuantity)
  SELECT 9200 + 3 * m.n + d.column1, 9000 + d.column1, m.cInvCode, CASE WHEN d.column1 = 1 THEN '0' ELSE '1' END,
         CASE WHEN d.column1 = 1 THEN NULL ELSE d.column3 END, CASE WHEN d.column1 = 1 THEN 1 ELSE 0 END, d.column2,
         CASE WHEN d.column1 = 1 THEN 1 ELSE NULL END
  FROM (SELECT i.cInvCode, row_number() OVER (ORDER BY i.cInvCode) AS n FROM Inventory i
        WHERE i.cInvCode IN (SELECT cInvCode FROM Qv_Subsidiary_QC WHERE iYear = {{YEAR}} AND cVouType = '34')
          AND i.cInvCode < (SELECT MAX(cInvCode) FROM Qv_Subsidiary_QC WHERE iYear = {{YEAR}} AND cVouType = '34')
          AND i.cInvCode NOT IN (SELECT cInvCode FROM Kj_FxMapExpDID)) m
  CROSS JOIN (VALUES (1, 7, 'E01'), (2, 2, 'E02'), (3, 1, 'E03')) d;
-- Itemized adjustment cell checks: the two steel inventories' purchase data (their cost items are
-- offered on a line) and manufacturing orders, released in January and still open.
INSERT INTO Inventory_Sub (cInvSubCode) SELECT cInvCode FROM Inventory i WHERE cInvCode IN ('0101001', '0101002')
  AND NOT EXISTS (SELECT 1 FROM Inventory_Sub s WHERE s.cInvSubCode = i.cInvCode);
INSERT INTO Qv_MoOrder (MoCode, SortSeq, OpSeq, cOpDesc, cmWorkCenterCode, cWorkCenter, cInvCode, MoLotCode, RelsDate) VALUES
  ('MO0001', 1, '10', '下料', 'WC01', '一车间', '0101001', 'LOT01', '{{YEAR}}-01-05'),
  ('MO0002', 1, '10', '下料', 'WC01', '一车间', '0101002', 'LOT02', '{{YEAR}}-01-05'),
  ('MO0002', 2, '20', '精加工', 'WC02', '二车间', '0101002', 'LOT02', '{{YEAR}}-01-05');

-- Itemized adjustment: the fields the user-defined items fill, a checked line item with its
-- values, and common memo texts.
UPDATE UserDef SET cDicDbName = 'cdefine1' WHERE cID = '01';
UPDATE UserDef SET cDicDbName = 'cfree1' WHERE cID = '20';
INSERT INTO UserDef (cID, cClass, cItem, cItemName, cType, iLength, bCheckVal, bArchive, cDicDbName) VALUES ('22', '单据体', '自定义项22', '质量等级', '文本', 10, 1, 0, 'cdefine22');
INSERT INTO UserDefine (cID, cValue, cAlias) VALUES ('22', '一等品', '1'), ('22', '二等品', '2');
INSERT INTO Dz_bDigest (cID, cText) VALUES ('01', '月末成本分项调整'), ('02', '返工费用分摊');
-- A custom relation of the itemized adjustment card: an inventory typed or picked into a line
-- brings its quality grade.
INSERT INTO AutoFillRelation (cRelationID, cCardNum, cSection, cSourceField, cTargetField, iOrder) VALUES ('QV52-GRADE', 'Qv52', 'B', 'cinvcode', 'cdefine22', 1);
INSERT INTO AutoFillRelationValue (cRelationID, cSourceValue, cTargetValue) VALUES ('QV52-GRADE', '0101001', '一等品'), ('QV52-GRADE', '0101002', '二等品');
