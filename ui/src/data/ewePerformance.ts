// The ewe ranking, read only: every female that is a ewe or has lambed or
// has offspring, with her lambings, offspring, money and verdict.
import type { AnimalRow } from './animals';
import { assessEwe, type EweAssessment } from './eweAssessment';
import type { Repo } from './repoCore';
import { animalCategory, type AnimalCategory } from './rules';

export interface EweRow
  extends Pick<
    AnimalRow,
    'id' | 'code' | 'ear_tag' | 'name' | 'sex' | 'breed' | 'birth_date' | 'is_breeder' | 'purchase_price' | 'entry_date' | 'first_lambing'
  > {
  status: string;
  last_lambing: string | null;
  born_alive: number;
  lambings: number;
  stillborn: number;
  offspring: number;
  off_active: number;
  off_sold: number;
  off_dead: number;
  /** Of the dead offspring, those born on the farm: the loss rate counts these. */
  born_dead: number;
  off_income: number;
  own_sale: number | null;
  category: AnimalCategory;
  balance: number;
  assess: EweAssessment;
}

export async function ewePerformance(repo: Repo): Promise<EweRow[]> {
  const settings = await repo.getSettings();
  const day = repo.today();
  const rows = await repo.db.select<Omit<EweRow, 'category' | 'balance' | 'assess'>>(
    'WITH l AS (SELECT ewe_id, MIN(date) AS first_lambing, MAX(date) AS last_lambing, SUM(born_alive) AS born_alive, ' +
      'COUNT(*) AS lambings, SUM(stillborn) AS stillborn FROM lambings GROUP BY ewe_id), ' +
      "o AS (SELECT dam_id, COUNT(*) AS offspring, SUM(status = 'active') AS off_active, SUM(status = 'sold') AS off_sold, " +
      "SUM(status = 'dead') AS off_dead, SUM(status = 'dead' AND origin = 'born') AS born_dead " +
      'FROM animals WHERE dam_id IS NOT NULL GROUP BY dam_id), ' +
      'oi AS (SELECT c.dam_id, SUM(s.price) AS off_income FROM sales s JOIN animals c ON c.id = s.animal_id ' +
      'WHERE c.dam_id IS NOT NULL GROUP BY c.dam_id) ' +
      'SELECT a.id, a.code, a.ear_tag, a.name, a.sex, a.breed, a.birth_date, a.is_breeder, a.status, a.purchase_price, ' +
      'a.entry_date, l.first_lambing, l.last_lambing, COALESCE(l.born_alive, 0) AS born_alive, ' +
      'COALESCE(l.lambings, 0) AS lambings, COALESCE(l.stillborn, 0) AS stillborn, COALESCE(o.offspring, 0) AS offspring, ' +
      'COALESCE(o.off_active, 0) AS off_active, COALESCE(o.off_sold, 0) AS off_sold, COALESCE(o.off_dead, 0) AS off_dead, ' +
      'COALESCE(o.born_dead, 0) AS born_dead, ' +
      // A female's own sales by the index, not a total for every animal sold.
      'COALESCE(oi.off_income, 0) AS off_income, (SELECT SUM(price) FROM sales WHERE animal_id = a.id) AS own_sale ' +
      'FROM animals a LEFT JOIN l ON l.ewe_id = a.id LEFT JOIN o ON o.dam_id = a.id ' +
      "LEFT JOIN oi ON oi.dam_id = a.id WHERE a.sex = 'F'",
  );
  const collator = new Intl.Collator();
  // The rows are fresh from the select: completed in place, not copied twice.
  const ranked: EweRow[] = [];
  for (const row of rows as EweRow[]) {
    row.category = animalCategory(row, settings.adultAgeMonths, day);
    if (row.category !== 'ewe' && !(row.offspring > 0) && !(row.lambings > 0)) continue;
    row.balance = row.off_income + (row.own_sale ?? 0) - (row.purchase_price ?? 0);
    row.assess = assessEwe(row, settings.adultAgeMonths, day);
    ranked.push(row);
  }
  return ranked.sort((a, b) => b.off_income - a.off_income || b.offspring - a.offspring || collator.compare(a.code, b.code));
}
