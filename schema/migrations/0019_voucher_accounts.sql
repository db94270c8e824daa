-- Account set-ups the voucher lines read that no earlier version created: provisions, export
-- refunds, the other accounts of a year and wastage. The payables and import tables they also
-- read (bw_CO_InvCCode, Jq_CloseBill, Jq_Detail, Vj_Invoice, Vj_InvoiceDetail) stand already.

-- Export-refund receivable account per inventory or per inventory class.
CREATE TABLE IF NOT EXISTS Qv_DrawbakTaxSet (
    AutoID            {{IDENTITY}},
    iYear             INTEGER     NOT NULL,
    cInvCCode         VARCHAR(30),
    cInvCode          VARCHAR(60),
    cDrawbackTaxCode  VARCHAR(40)
);
CREATE INDEX IF NOT EXISTS ix_qv_drawbaktaxset_year ON Qv_DrawbakTaxSet (iYear, cInvCode);

-- Write-down provision account and provision expense account per inventory or class.
CREATE TABLE IF NOT EXISTS Qv_DecReadyHead (
    AutoID     {{IDENTITY}},
    iYear      INTEGER     NOT NULL,
    cInvCCode  VARCHAR(30),
    cInvCode   VARCHAR(60),
    cDecHead   VARCHAR(40),
    cFyHead    VARCHAR(40)
);
CREATE INDEX IF NOT EXISTS ix_qv_decreadyhead_year ON Qv_DecReadyHead (iYear, cInvCode);

-- One row per year: the account of input tax transferred out.
CREATE TABLE IF NOT EXISTS Qv_OtherAcountSet (
    iYear     INTEGER     NOT NULL PRIMARY KEY,
    cInTaxKm  VARCHAR(40)
);

-- Wastage account per wastage type and year.
CREATE TABLE IF NOT EXISTS Wastage_sub (
    AutoID    {{IDENTITY}},
    CWSTCode  VARCHAR(20) NOT NULL,
    iYear     INTEGER     NOT NULL,
    CCode     VARCHAR(40)
);
CREATE INDEX IF NOT EXISTS ix_wastage_sub_year ON Wastage_sub (iYear, CWSTCode);

-- The unit cost in the document currency of a usage line, which the currency of an adjustment
-- settling part of the usage reads.
ALTER TABLE Mz_T_VMIUsedVouchs ADD COLUMN IF NOT EXISTS iOriCost NUMERIC(28,6);

-- The currency of settled receipt lines finds their invoice line by the receipt line.
CREATE INDEX IF NOT EXISTS ix_purbillvouchs_rds ON PurBillVouchs (RdsID);
