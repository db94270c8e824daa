-- The cost-centre departments of the cost-accounting side and the map from a department (or
-- other business unit) to its cost-centre department, as the itemized transaction list reads them.
CREATE TABLE IF NOT EXISTS KjQ_CostCenter (
    cDeptID     VARCHAR(30)  NOT NULL PRIMARY KEY,
    cDepName    VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS KjQ_CostCenterMap (
    cBusID      VARCHAR(30)  NOT NULL PRIMARY KEY,
    cDeptID     VARCHAR(30)  NOT NULL
);
