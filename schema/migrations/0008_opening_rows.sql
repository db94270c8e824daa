-- The valuation method of a department, read when the year is costed by department (an opening
-- row's checks follow its own method: the warehouse's, the department's or the inventory's).
ALTER TABLE Department ADD COLUMN cDepValueStyle VARCHAR(20);
