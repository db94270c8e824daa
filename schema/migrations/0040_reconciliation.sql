-- The estimate accounts of a year: the counter accounts of the costing ledger's estimate rows
-- (receipts, reversals and estimates of unsettled receipts that carry the estimate flag), which
-- the ledger side of the estimate reconciliation covers when no account is chosen.
CREATE VIEW Qv_V_EstimateCode AS
    SELECT DISTINCT cOppHead AS ccode, iYear AS iyear
    FROM Qv_Subsidiary
    WHERE cVouType IN ('01', '70', '24', '30', '33') AND bFlag = 1 AND cOppHead IS NOT NULL;
