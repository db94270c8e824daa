-- Year opening III: the set-up columns the account set-up carry copies, the goods-shipped
-- ledger's batch, and the variance accounts of the goods-shipped standard-cost split.

ALTER TABLE Qv_OtherAcountSet ADD COLUMN IF NOT EXISTS ExciseTaxHead VARCHAR(40);
ALTER TABLE Qv_OtherAcountSet ADD COLUMN IF NOT EXISTS CustomsDutyHead VARCHAR(40);
ALTER TABLE Qv_OtherAcountSet ADD COLUMN IF NOT EXISTS AssemblyCostHead VARCHAR(40);
ALTER TABLE Qv_OtherAcountSet ADD COLUMN IF NOT EXISTS DisAssemblageCostHead VARCHAR(40);
ALTER TABLE Qv_OtherAcountSet ADD COLUMN IF NOT EXISTS IncomeTaxExitsHead VARCHAR(40);

ALTER TABLE Qv_DecReadyHead ADD COLUMN IF NOT EXISTS iActualPrice SMALLINT;

ALTER TABLE Qv_EnSubsidiary ADD COLUMN IF NOT EXISTS cBatchQv VARCHAR(60);

ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cInvVerDifCode VARCHAR(40);
ALTER TABLE Qv_EnSubsidiary_STSub ADD COLUMN IF NOT EXISTS cInvQuanDifCode VARCHAR(40);
