// The display text of an animal: code, "#" ear tag and name, those present.
import { isolate, ltr } from './i18n/format';

export interface LabelledAnimal {
  code: string;
  ear_tag?: string | null;
  name?: string | null;
}

// Code and tag are isolated left to right and the name in its own script, so
// "#MA52" does not read "MA52#" in an Arabic line.
export function animalLabel(animal: LabelledAnimal): string {
  return [ltr(animal.code), animal.ear_tag ? ltr(`#${animal.ear_tag}`) : '', isolate(animal.name)]
    .filter((part) => part !== '')
    .join(' · ');
}
