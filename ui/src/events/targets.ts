// Who a treatment goes to, for each way of choosing.
import type { PickAnimal } from './PickList';

export const targetModes = ['all', 'ewes', 'lambs', 'zone', 'pick'] as const;
export type TargetMode = (typeof targetModes)[number];

export interface TargetAnimal extends PickAnimal {
  zone_id: number | null;
}

export interface TargetChoice {
  mode: TargetMode;
  /** Picked ids in the order of picking. */
  picked: readonly number[];
  zone: number | null;
  /** Animals of the zone the user unticked. */
  excluded: ReadonlySet<number>;
}

/** The ids the treatment goes to, from the active animals. */
export function targetIds(animals: readonly TargetAnimal[], choice: TargetChoice): number[] {
  switch (choice.mode) {
    case 'all':
      return animals.map((a) => a.id);
    case 'ewes':
      return animals.filter((a) => a.category === 'ewe').map((a) => a.id);
    case 'lambs':
      return animals.filter((a) => a.category.startsWith('lamb')).map((a) => a.id);
    case 'zone':
      if (choice.zone == null) return [];
      return animals.filter((a) => a.zone_id === choice.zone && !choice.excluded.has(a.id)).map((a) => a.id);
    case 'pick':
      return [...choice.picked];
  }
}
