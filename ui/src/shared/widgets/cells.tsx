// Table cells shared by the flock pages: sex sign with category, breed,
// left-to-right values and long names.
import type { ReactNode } from 'react';
import type { LabelledAnimal } from '../animalLabel';
import { breedLabel } from '../i18n/brand';
import type { Lang } from '../i18n/messages';
import type { T } from '../i18n/translator';
import { prefixedLabel } from './labels';

/** The display order of the animal categories (filters, zone cards). */
export const categoryOrder = ['ewe', 'ram', 'hawli', 'lamb_f', 'lamb_m'] as const;

export function sexSign(sex: string): string {
  return sex === 'M' ? '♂' : '♀';
}

/** "♀ Brebis": the sex sign and the category's text. */
export function CategoryCell({ sex, category, t }: { sex: string; category: string; t: T }) {
  return <>{`${sexSign(sex)} ${prefixedLabel(t, 'c_', category)}`}</>;
}

/** The breed as tables show it; "—" for none. */
export function breedText(breed: string | null | undefined, lang: Lang): string {
  return breed ? breedLabel(breed, lang) : '—';
}

/**
 * A left-to-right value (code, ear tag, dose, month) kept in its own order
 * inside Arabic text and on one line.
 */
export function Ltr({ children }: { children: ReactNode }) {
  return (
    <bdi dir="ltr" className="ltr code">
      {children}
    </bdi>
  );
}

/** A name of any length and script on one line, cut with "…" and whole in its tooltip. */
export function CutText({ text }: { text: string }) {
  return (
    <bdi className="cut-text" title={text}>
      {text}
    </bdi>
  );
}

/**
 * An animal's code, "#" ear tag and name as the page shows them: the code and
 * the tag left to right on one line each ("#MA52" never reads "MA52#" in
 * Arabic), the name in its own script. The text is that of `animalLabel`.
 */
export function AnimalText({ animal }: { animal: LabelledAnimal }) {
  const parts = [
    <Ltr key="code">{animal.code}</Ltr>,
    animal.ear_tag ? <Ltr key="tag">{`#${animal.ear_tag}`}</Ltr> : null,
    animal.name ? <bdi key="name">{animal.name}</bdi> : null,
  ].filter((part) => part !== null);
  return <>{parts.flatMap((part, i) => (i === 0 ? [part] : [' · ', part]))}</>;
}
