-- Option defaults of the costing module and of the modules it reads.
-- Safe to apply again: an option that exists keeps its value.
-- Start dates and other values that depend on the account's year are not
-- here: init-db writes them for the account's first year.

-- ---------------------------------------------------------------------------
-- Costing ("Qv")
-- ---------------------------------------------------------------------------

-- Some readers find the costing basis by its caption: keep the caption.
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'cValueStyle', '存货核算方式', '按仓库核算', '按仓库核算', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'cEstimate', '暂估方式', '月初回冲', '月初回冲', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'cEnDispAccountStyle', '委托代销成本核算方式', '发出商品', '发出商品', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bSaleType', '普通销售成本核算方式', '普通销售', '普通销售', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bDifCredit', '差异负数记贷方', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bFIFOJTLCalc', '先进先出假退料参与计算', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bLIFOJTLCalc', '后进先出假退料参与计算', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bFIFORedBlueCalc', '先进先出红蓝回冲单参与计算', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bLIFORedBlueCalc', '后进先出红蓝回冲单参与计算', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'cGetDataFqsk', '分期收款发出商品期初已取数', 'FALSE', 'FALSE', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'cGetDataPTXS', '普通销售发出商品期初已取数', 'FALSE', 'FALSE', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'cGetDataWtdx', '委托代销发出商品期初已取数', 'FALSE', 'FALSE', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bWarehouseCheck', '检查仓库权限', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bDepartmentCheck', '检查部门权限', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bInventoryCheck', '检查存货权限', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bOperatorCheck', '检查操作员权限', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
-- Only the text 1 switches the standard-cost split of goods shipped on.
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bCalEnSubsidiaryForST', '发出商品按标准成本拆分', '0', '0', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bKovin', '期初已记账', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bAllowUpBill', '允许修改凭证科目及金额', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'cDisAssemKm', '拆卸费用科目', '', '', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'cAssemKm', '组装费用科目', '', '', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bJTLGetOriCost', '假退料回冲取原成本', '0', '0', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Qv', 'bJZByItem', '结转按项目', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;

-- ---------------------------------------------------------------------------
-- Common settings ("Vx")
-- ---------------------------------------------------------------------------

INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'iStrsQuanDecDgt', '存货数量小数位', '2', '2', 'integer') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'iStrsPriDecDgt', '存货单价小数位', '4', '4', 'integer') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'iNumDecDgt', '件数小数位', '2', '2', 'integer') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'iExchRateDecDgt', '换算率小数位', '6', '6', 'integer') ON CONFLICT (cSysID, cName) DO NOTHING;
-- Edition: 工业 (industrial) or 商业 (commercial).
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'cSysVersion', '企业类型', '工业', '工业', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'nRvInterface', '凭证接口', '0', '0', 'integer') ON CONFLICT (cSysID, cName) DO NOTHING;
-- Inventory-class code scheme: one digit per grade, the digit is that
-- grade's length (2,2,3).
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'cGoodClass', '存货分类编码级次', '223', '223', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'bCommitSell', '有委托代销业务', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Vx', 'Customer_IsClsAuthW', '客户权限按分类控制', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;

-- ---------------------------------------------------------------------------
-- Cost accounting ("Kj")
-- ---------------------------------------------------------------------------

-- Any value but 0 keeps the variance accounts in this module's set-ups.
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Kj', 'iCyFtMethod', '差异分摊方式', '1', '1', 'integer') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Kj', 'bRLOrST', '标准成本核算', '0', '0', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;

-- ---------------------------------------------------------------------------
-- Payables ("Jq")
-- ---------------------------------------------------------------------------

-- 1: accounts by class (inventory class, vendor class), 2: by item.
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Jq', 'iSetPurBasis', '采购科目设置依据', '1', '1', 'integer') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Jq', 'iSetDealBasis', '往来科目设置依据', '1', '1', 'integer') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Jq', 'iCtlStlProvid', '受控科目可在其他系统制单', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;

-- ---------------------------------------------------------------------------
-- Stock ("Wj"), sales ("Kq"), ledger ("Dz")
-- ---------------------------------------------------------------------------

INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Wj', 'bWarehouseCheck', '检查仓库权限', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Wj', 'bDepartmentCheck', '检查部门权限', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Wj', 'bInventoryCheck', '检查存货权限', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Wj', 'bOperatorCheck', '检查操作员权限', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Kq', 'bFQSK', '有分期收款业务', 'False', 'False', 'boolean') ON CONFLICT (cSysID, cName) DO NOTHING;
-- An empty separator is read as "_" anyway.
INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES ('Dz', 'cSepChar', '摘要分隔符', '_', '_', 'string') ON CONFLICT (cSysID, cName) DO NOTHING;
