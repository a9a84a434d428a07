// Parity with the desktop host's SQL bridge: the same statements through
// db_batch must give the same schema, values and error texts as sql.js.
// Pending until the devhost (or a host test fed with `migrations`) exists.
import { describe, it } from 'vitest';

describe('parity with the host', () => {
  it.todo('the migration batches give the same sqlite_master on both engines');
  it.todo('"UNIQUE constraint failed: animals.ear_tag" reaches mapUniqueError from the host');
  it.todo('$ref resolution, value mapping and error texts match db_batch');
});
