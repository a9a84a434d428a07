import { expect, it } from 'vitest';
import { count, expectRefused, rows, testFarm } from '../test/farm';

it('gives a new lesson the default icon, and stores an emptied icon as null', async () => {
  const farm = await testFarm();
  const id = await farm.repo.saveLesson({ title: ' Feeding ' });
  expect(rows(farm.db, 'SELECT title, icon FROM lessons')).toEqual([{ title: 'Feeding', icon: '📘' }]);
  await farm.repo.saveLesson({ id, title: 'Feeding', icon: ' ' });
  expect(rows(farm.db, 'SELECT icon FROM lessons')).toEqual([{ icon: null }]);
  await expectRefused(farm, () => farm.repo.saveLesson({ title: ' ' }), 'name_required');
  await expectRefused(farm, () => farm.repo.saveSlide({ lesson_id: id, title: '' }), 'name_required');
  expect(count(farm.db, 'audit_log')).toBe(0);
});

it('appends slides after the highest sort and moves them within the lesson', async () => {
  const { db, repo } = await testFarm();
  const lesson = await repo.saveLesson({ title: 'L' });
  const [a, b, c] = [
    await repo.saveSlide({ lesson_id: lesson, title: 'A', body: '  line 1\nline 2 ' }),
    await repo.saveSlide({ lesson_id: lesson, title: 'B' }),
    await repo.saveSlide({ lesson_id: lesson, title: 'C' }),
  ];
  await repo.deleteSlide(a);
  const d = await repo.saveSlide({ lesson_id: lesson, title: 'D' });
  expect(rows(db, 'SELECT id, sort FROM lesson_slides ORDER BY id')).toEqual([
    { id: b, sort: 1 },
    { id: c, sort: 2 },
    { id: d, sort: 3 },
  ]);
  await repo.moveSlide(lesson, b, -1);
  await repo.moveSlide(lesson, d, 1);
  expect(rows(db, 'SELECT id, sort FROM lesson_slides ORDER BY id').map((r) => r.sort)).toEqual([1, 2, 3]);
  await repo.moveSlide(lesson, c, -1);
  expect((await repo.getLesson(lesson))!.slides.map((s) => [s.title, s.sort])).toEqual([
    ['C', 0],
    ['B', 1],
    ['D', 2],
  ]);
});

it('imports a lesson with its slides in one batch, lists and deletes it', async () => {
  const { db, repo } = await testFarm();
  const slides = Array.from({ length: 5 }, (_, i) => ({ title: `S${i}`, body: ['a', 'b'], art: i ? 'ewe' : '' }));
  const id = await repo.importLesson({ title: 'Births', slides });
  expect(rows(db, 'SELECT sort, body, art FROM lesson_slides ORDER BY sort')[0]).toEqual({ sort: 0, body: 'a\nb', art: null });
  expect(await repo.listLessons()).toMatchObject([{ id, title: 'Births', icon: '📘', n_slides: 5 }]);
  await repo.deleteLesson(id);
  expect(count(db, 'lesson_slides') + count(db, 'lessons')).toBe(0);
  expect(await repo.getLesson(id)).toBeUndefined();
});
