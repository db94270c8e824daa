-- The split rows that still hold a quantity, by cost item and item detail: every save of an
-- itemized adjustment clears the quantity of the non-default items whose detail counts none,
-- over the whole table. Through this index it visits only rows that still hold one (after the
-- first save, the new ones) instead of every split row of every voucher.
CREATE INDEX IF NOT EXISTS ix_qvjustinvouchsitem_quantity ON Qv_JustInvouchs_Item (iItemID, iItemDetailID) WHERE iquantity IS NOT NULL;

-- A month's summary row of an inventory and free item: a posting finds the row of each group of
-- its lines by inventory, key, free items and batch (empty equal to null). By year and inventory
-- alone the look-up read every row of the inventory's year, as many as it has free-item values.
CREATE INDEX IF NOT EXISTS ix_qvsummary_month_inv_free1 ON Qv_Summary (iYear, iMonth, cInvCode, (CAST(COALESCE(cFree1, '') AS VARCHAR(120))));

