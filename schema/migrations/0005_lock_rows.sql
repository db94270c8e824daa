-- Named lock rows. A unit of work whose check must see every other writer's committed rows
-- (a uniqueness the columns cannot carry, such as keys with NULL parts that count as equal)
-- starts by writing its lock row: a second writer then waits on the row until the first
-- commits, and its check runs afterwards.
CREATE TABLE IF NOT EXISTS app_locks (
    lock_name   VARCHAR(120)  NOT NULL PRIMARY KEY,
    taken_at    TIMESTAMP
);
