// The operation families joined into one table, and their binding to a
// repository frame: `FarmRepository` calls `bindOperations` in its constructor,
// so pages call `repo.recordBirth(...)` and the like. Two families never define
// the same name: joining them refuses it rather than let the later one replace
// the earlier.
import { animalOps } from './animals';
import { birthOps } from './births';
import { feedOps } from './feed';
import { figureOps } from './figures';
import { lessonOps } from './lessons';
import { moneyOps } from './money';
import type { Repo } from './repoCore';
import { treatmentOps } from './treatments';
import { zoneOps } from './zones';

type Joined<T extends readonly object[]> = T extends readonly [infer Head, ...infer Rest extends readonly object[]]
  ? Head & Joined<Rest>
  : unknown;

/** One object of all the families' operations; throws on a name that two of them define. */
export function joinFamilies<T extends readonly object[]>(...parts: T): Joined<T> {
  const joined: Record<string, unknown> = {};
  for (const part of parts) {
    for (const [name, operation] of Object.entries(part)) {
      if (Object.hasOwn(joined, name)) throw new Error(`repository operation ${name} is defined twice`);
      joined[name] = operation;
    }
  }
  return joined as Joined<T>;
}

const families = joinFamilies(animalOps, birthOps, treatmentOps, moneyOps, feedOps, zoneOps, figureOps, lessonOps);

type Method<F> = F extends (repo: Repo, ...args: infer A) => infer R ? (...args: A) => R : never;
export type RepositoryOperations = { [K in keyof typeof families]: Method<(typeof families)[K]> };

/** Every operation of the families, each with `repo` as its first argument. */
export function bindOperations(repo: Repo): RepositoryOperations {
  const bound: Record<string, unknown> = {};
  for (const [name, operation] of Object.entries(families)) {
    bound[name] = (...args: unknown[]) => (operation as (repo: Repo, ...rest: unknown[]) => unknown)(repo, ...args);
  }
  return bound as RepositoryOperations;
}
