-- Itemized adjustment vouchers are numbered by the rule of voucher kind 0402: "FXTZ" and a
-- four-digit serial.
INSERT INTO VoucherNumberRule (CardNumber, cRuleXml)
    VALUES ('0402', '<单据编号 种子="" 流水号长度="4"><前缀 对象名称="手工输入" 源表字段名="" 种子="FXTZ"/></单据编号>')
    ON CONFLICT (CardNumber) DO NOTHING;
-- Rows stored with explicit keys leave the identities behind on PostgreSQL: move them past.
{{POSTGRESQL_ONLY}} SELECT setval(pg_get_serial_sequence('justinvouch', 'id'), COALESCE((SELECT max(ID) FROM JustInVouch), 0) + 1, false);
{{POSTGRESQL_ONLY}} SELECT setval(pg_get_serial_sequence('justinvouchs', 'autoid'), COALESCE((SELECT max(AutoID) FROM JustInVouchs), 0) + 1, false);
