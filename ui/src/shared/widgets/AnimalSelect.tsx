// A select of animals by their display label; gives the id or null.
import { animalLabel, type LabelledAnimal } from '../animalLabel';

export interface AnimalSelectProps {
  animals: readonly (LabelledAnimal & { id: number })[];
  value: number | null | undefined;
  onChange: (id: number | null) => void;
  placeholder?: string;
  required?: boolean;
}

export function AnimalSelect({ animals, value, onChange, placeholder, required }: AnimalSelectProps) {
  return (
    <select
      value={value == null ? '' : String(value)}
      required={required}
      onChange={(event) => onChange(event.target.value === '' ? null : Number(event.target.value))}
    >
      <option value="">{placeholder || '—'}</option>
      {animals.map((animal) => (
        <option key={animal.id} value={String(animal.id)}>
          {animalLabel(animal)}
        </option>
      ))}
    </select>
  );
}
