// A scrolling list of animals to tick. Ticked animals stay ticked when a
// search hides them: the choice lives with the caller, the list only shows.
import { animalLabel } from '../shared/animalLabel';
import { useI18n } from '../shared/i18n/I18nContext';
import { AnimalText, prefixedLabel, sexSign } from '../shared/widgets';

export interface PickAnimal {
  id: number;
  code: string;
  ear_tag?: string | null;
  name?: string | null;
  sex: string;
  category: string;
}

/** The animals whose label contains the trimmed search, ignoring case; all for an empty search. */
export function matching<A extends PickAnimal>(animals: readonly A[], search: string): A[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...animals];
  return animals.filter((a) => animalLabel(a).toLowerCase().includes(needle));
}

export interface PickListProps {
  animals: readonly PickAnimal[];
  isChecked: (id: number) => boolean;
  onToggle: (id: number, on: boolean) => void;
  label?: string;
}

export function PickList({ animals, isChecked, onToggle, label }: PickListProps) {
  const { t } = useI18n();
  return (
    <div className="pick-list" role="group" aria-label={label}>
      {animals.map((a) => (
        <label key={a.id} className="check-row">
          <input type="checkbox" checked={isChecked(a.id)} onChange={(e) => onToggle(a.id, e.target.checked)} />
          {sexSign(a.sex)} <AnimalText animal={a} />
          <span className="muted">{prefixedLabel(t, 'c_', a.category)}</span>
        </label>
      ))}
    </div>
  );
}
