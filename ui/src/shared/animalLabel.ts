// The display text of an animal: code, "#" ear tag and name, those present.

export interface LabelledAnimal {
  code: string;
  ear_tag?: string | null;
  name?: string | null;
}

export function animalLabel(animal: LabelledAnimal): string {
  return [animal.code, animal.ear_tag ? `#${animal.ear_tag}` : '', animal.name ?? '']
    .filter((part) => part !== '')
    .join(' · ');
}
